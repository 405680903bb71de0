/*
 * Turns the DRM cards found in sysfs into numbered display devices, and builds and recognises the
 * registry key paths of those cards. EnumDisplayDevice lists the cards afresh on each call, picks
 * one by position, reads its two PCI ids and searches the text database for them, falling back to
 * the driver's name. Helpers give an empty value for missing or malformed input, so a card that
 * cannot be named is still reported. No state is kept between calls, so an index may mean another
 * card once the set of cards changes.
 */
#include "platform/linux/display_devices.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

namespace platform {
namespace {

namespace fs = std::filesystem;

constexpr const char* kDefaultSysfsRoot = "/sys";
constexpr const char* kDefaultPciIds = "/usr/share/misc/pci.ids";
constexpr const char* kRegistryMachinePrefix = "\\Registry\\Machine\\";
// DisplayAdapterKeyPath and IsDisplayAdapterKeyPath share this prefix and the suffix below, so a
// path built for a listed card is also recognised.
constexpr const char* kVideoKeyPrefix = "SYSTEM\\CurrentControlSet\\Control\\Video\\";
constexpr const char* kAdapterKeySuffix = "\\0000";

std::string EnvOr(const char* name, const char* fallback) {
    const char* value = std::getenv(name);
    return (value != nullptr && value[0] != '\0') ? std::string(value) : std::string(fallback);
}

bool AllDigits(const std::string& text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "card" followed by digits only: a DRM card, not a connector or a render node.
std::optional<unsigned long> CardNumber(const std::string& name) {
    if (name.size() <= 4 || name.compare(0, 4, "card") != 0) {
        return std::nullopt;
    }
    const std::string digits = name.substr(4);
    // At most nine digits keep the number below 1,000,000,000, which fits even a 32-bit unsigned
    // long, so stoul cannot throw for range.
    if (!AllDigits(digits) || digits.size() > 9) {
        return std::nullopt;
    }
    return std::stoul(digits);
}

// The DRM cards under <root>/class/drm, in card-number order.
std::vector<std::string> ListCards(const std::string& sysfsRoot) {
    std::vector<std::pair<unsigned long, std::string>> cards;
    std::error_code ec;
    fs::directory_iterator it(fs::path(sysfsRoot) / "class" / "drm", ec);
    // A directory that cannot be opened sets ec and gives no cards; an error midway ends the loop
    // but keeps the cards already found.
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (const auto number = CardNumber(name)) {
            cards.emplace_back(*number, std::move(name));
        }
    }
    // Directory order is unspecified. Sorting on the number, not the name, puts card2 before
    // card10.
    std::sort(cards.begin(), cards.end());
    std::vector<std::string> names;
    names.reserve(cards.size());
    for (auto& card : cards) {
        names.push_back(std::move(card.second));
    }
    return names;
}

// A sysfs id file holds "0x10de\n". Anything else is no id.
std::optional<unsigned> ReadPciId(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    char buffer[32] = {};
    in.read(buffer, sizeof(buffer) - 1);
    std::string text(buffer, static_cast<size_t>(in.gcount()));
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) {
        text.pop_back();
    }
    if (text.size() != 6 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X')) {
        return std::nullopt;
    }
    unsigned value = 0;
    for (size_t i = 2; i < text.size(); ++i) {
        const char c = text[i];
        unsigned digit = 0;
        if (c >= '0' && c <= '9') {
            digit = static_cast<unsigned>(c - '0');
        } else if (c >= 'a' && c <= 'f') {
            digit = static_cast<unsigned>(c - 'a' + 10);
        } else if (c >= 'A' && c <= 'F') {
            digit = static_cast<unsigned>(c - 'A' + 10);
        } else {
            return std::nullopt;
        }
        // For 0x10de the value runs 1, 16, 269, 4318. Four digits reach 65535 at most, so it
        // cannot overflow.
        value = value * 16 + digit;
    }
    return value;
}

// A database line "<4 hex digits>  <name>" after `indent` tabs, for the wanted id.
bool MatchIdLine(const std::string& line, size_t indent, unsigned id, std::string& name) {
    // Four digits, two spaces and at least one character of name. This length also keeps the fixed
    // indexes below inside the line.
    if (line.size() < indent + 7) {
        return false;
    }
    for (size_t i = 0; i < indent; ++i) {
        if (line[i] != '\t') {
            return false;
        }
    }
    // With an indent of 1, a second tab marks a subsystem line nested under a device, which must
    // not be taken for a device.
    if (line[indent] == '\t' || line[indent + 4] != ' ' || line[indent + 5] != ' ') {
        return false;
    }
    unsigned value = 0;
    for (size_t i = indent; i < indent + 4; ++i) {
        const char c = line[i];
        if (c >= '0' && c <= '9') {
            value = value * 16 + static_cast<unsigned>(c - '0');
        } else if (c >= 'a' && c <= 'f') {
            value = value * 16 + static_cast<unsigned>(c - 'a' + 10);
        } else {
            return false;
        }
    }
    if (value != id) {
        return false;
    }
    name = line.substr(indent + 6);
    while (!name.empty() && (name.back() == '\r' || name.back() == ' ')) {
        name.pop_back();
    }
    return true;
}

std::string DriverName(const fs::path& card) {
    std::error_code ec;
    // The last component of the link's target is the driver, so a target ending in drivers/i915
    // gives i915. A card without the link gives an empty name.
    const fs::path target = fs::read_symlink(card / "device" / "driver", ec);
    return ec ? std::string() : target.filename().string();
}

}  // namespace

std::string SysfsRoot() {
    return EnvOr("BLOBS_SYSFS_ROOT", kDefaultSysfsRoot);
}

std::string PciIdsPath() {
    return EnvOr("BLOBS_PCI_IDS", kDefaultPciIds);
}

std::string LookupPciName(const std::string& pciIdsPath, unsigned vendorId, unsigned deviceId) {
    try {
        std::ifstream in(pciIdsPath, std::ios::binary);
        std::string line;
        std::string vendorName;
        // True while the lines read belong to the wanted vendor. Device ids are unique only within
        // a vendor, so tabbed lines count only then.
        bool inVendor = false;
        while (std::getline(in, line)) {
            if (line.empty() || line[0] == '#') {
                continue;
            }
            if (line[0] != '\t') {
                if (inVendor) {
                    return std::string();  // the vendor's device list ended without the device
                }
                if (line.compare(0, 2, "C ") == 0) {
                    return std::string();  // device classes follow the vendors
                }
                inVendor = MatchIdLine(line, 0, vendorId, vendorName);
                continue;
            }
            std::string deviceName;
            if (inVendor && MatchIdLine(line, 1, deviceId, deviceName)) {
                return vendorName + " " + deviceName;
            }
        }
    } catch (...) {
        // An unreadable database names nothing.
    }
    return std::string();
}

std::string DisplayAdapterKeyPath(const std::string& cardName) {
    return std::string(kVideoKeyPrefix) + cardName + kAdapterKeySuffix;
}

bool IsDisplayAdapterKeyPath(const std::string& keyPath) {
    const std::string prefix = kVideoKeyPrefix;
    const std::string suffix = kAdapterKeySuffix;
    // Being longer than prefix and suffix together keeps the two from overlapping, leaves at least
    // one character for the card and stops the subtractions below from wrapping.
    if (keyPath.size() <= prefix.size() + suffix.size() ||
        keyPath.compare(0, prefix.size(), prefix) != 0 ||
        keyPath.compare(keyPath.size() - suffix.size(), suffix.size(), suffix) != 0) {
        return false;
    }
    const std::string card =
        keyPath.substr(prefix.size(), keyPath.size() - prefix.size() - suffix.size());
    // Only the form of the name is tested: card0 passes and card0-HDMI-A-1 does not, whether or
    // not such a card is present.
    return CardNumber(card).has_value();
}

bool EnumDisplayDevice(unsigned index, DisplayDevice& device) {
    return EnumDisplayDevice(SysfsRoot(), PciIdsPath(), index, device);
}

bool EnumDisplayDevice(const std::string& sysfsRoot, const std::string& pciIdsPath, unsigned index,
                       DisplayDevice& device) {
    try {
        const std::vector<std::string> cards = ListCards(sysfsRoot);
        // The index counts positions, not card numbers: if card1 is the only card, index 0 gives
        // DISPLAY1 with card1 in its key. Past the end, device is left untouched.
        if (index >= cards.size()) {
            return false;
        }
        const std::string& cardName = cards[index];
        const fs::path card = fs::path(sysfsRoot) / "class" / "drm" / cardName;

        std::string name;
        const auto vendorId = ReadPciId(card / "device" / "vendor");
        const auto deviceId = ReadPciId(card / "device" / "device");
        if (vendorId && deviceId) {
            name = LookupPciName(pciIdsPath, *vendorId, *deviceId);
        }
        // Reached with an empty name both when an id could not be read and when the database does
        // not list the pair.
        if (name.empty()) {
            name = DriverName(card);
        }

        device.deviceName = "\\\\.\\DISPLAY" + std::to_string(index + 1);
        device.deviceString = std::move(name);
        device.deviceKey = std::string(kRegistryMachinePrefix) + DisplayAdapterKeyPath(cardName);
        return true;
    } catch (...) {
        return false;  // out of memory while reading: no device
    }
}

}  // namespace platform
