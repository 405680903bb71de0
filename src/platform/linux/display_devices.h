#pragma once

// Display devices on Linux, read from the DRM cards in sysfs (display_devices.cpp; the
// contract is platform/display_devices.h).
//
// Cards are taken in number order (card0, card1, ...; connectors such as card0-HDMI-A-1 and
// render nodes are not devices). The first card is "\\.\DISPLAY1", the next "\\.\DISPLAY2",
// and so on. The adapter name comes from the PCI ids database ("<vendor> <device>", as lspci
// prints it) when both ids are listed there, otherwise it is the name of the kernel driver
// bound to the card, otherwise empty.
//
// Each card's device key has the form
//   \Registry\Machine\SYSTEM\CurrentControlSet\Control\Video\<card>\0000
// with <card> the sysfs name (card0, card1, ...). Without its leading "\Registry\Machine\" it
// names a key of the machine registry file (platform/linux/machine_registry.h).

#include <string>

#include "platform/display_devices.h"

namespace platform {

// The sysfs root: $BLOBS_SYSFS_ROOT when set and not empty, else "/sys".
std::string SysfsRoot();

// The PCI ids database: $BLOBS_PCI_IDS when set and not empty, else /usr/share/misc/pci.ids.
std::string PciIdsPath();

// EnumDisplayDevice over the sysfs tree at `sysfsRoot` and the PCI ids database at
// `pciIdsPath` (EnumDisplayDevice(index, device) takes SysfsRoot() and PciIdsPath()).
bool EnumDisplayDevice(const std::string& sysfsRoot, const std::string& pciIdsPath, unsigned index,
                       DisplayDevice& device);

// "<vendor name> <device name>" for the ids, or empty when the database cannot be read or
// does not list both.
std::string LookupPciName(const std::string& pciIdsPath, unsigned vendorId, unsigned deviceId);

// The registry path (below the machine root, without "\Registry\Machine\") of the adapter
// key of the DRM card named `cardName`.
std::string DisplayAdapterKeyPath(const std::string& cardName);

// True when `keyPath` is the adapter key path of some card ("...\Video\card<N>\0000").
bool IsDisplayAdapterKeyPath(const std::string& keyPath);

}  // namespace platform
