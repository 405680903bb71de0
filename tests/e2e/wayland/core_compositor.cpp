// A Wayland compositor for end-to-end tests that offers only the core globals (wl_compositor,
// wl_shm, wl_seat, one wl_output of 1280 x 720) and no layer-shell, as GNOME's does not: the
// saver must find that out and use the X11 host. It draws nothing.
//
//   core_compositor SOCKET     listens on $XDG_RUNTIME_DIR/SOCKET
//
// Prints "ready" once it listens, and "client" whenever a client connects. Ends on SIGTERM or
// SIGINT.

#include <signal.h>
#include <wayland-server.h>

#include <cstdio>

namespace {

// Requests other than the destructor are taken and ignored: the saver only looks at the
// globals here. Every interface used has its destructor as request 0 (wl_surface.destroy,
// wl_region.destroy) or, for objects of newer versions, as the given request.
int IgnoreAllButDestroy(const void* destroyOpcode, void* target, uint32_t opcode, const wl_message*,
                        wl_argument*) {
    if (opcode == *static_cast<const uint32_t*>(destroyOpcode)) {
        wl_resource_destroy(static_cast<wl_resource*>(target));
    }
    return 0;
}
constexpr uint32_t kFirst = 0;
constexpr uint32_t kSeatRelease = 3;  // wl_seat.release (version 5)

wl_resource* MakeResource(wl_client* client, const wl_interface* type, uint32_t version,
                          uint32_t id, const uint32_t* destroyOpcode) {
    wl_resource* resource = wl_resource_create(client, type, static_cast<int>(version), id);
    if (resource == nullptr) {
        wl_client_post_no_memory(client);
        return nullptr;
    }
    wl_resource_set_dispatcher(resource, IgnoreAllButDestroy, destroyOpcode, nullptr, nullptr);
    return resource;
}

// wl_compositor: its surfaces and regions exist and do nothing.
void CreateSurface(wl_client* client, wl_resource* compositor, uint32_t id) {
    MakeResource(client, &wl_surface_interface,
                 static_cast<uint32_t>(wl_resource_get_version(compositor)), id, &kFirst);
}
void CreateRegion(wl_client* client, wl_resource*, uint32_t id) {
    MakeResource(client, &wl_region_interface, 1, id, &kFirst);
}
const struct wl_compositor_interface kCompositor = {CreateSurface, CreateRegion};

void BindCompositor(wl_client* client, void*, uint32_t version, uint32_t id) {
    wl_resource* resource =
        wl_resource_create(client, &wl_compositor_interface, static_cast<int>(version), id);
    if (resource == nullptr) {
        wl_client_post_no_memory(client);
        return;
    }
    wl_resource_set_implementation(resource, &kCompositor, nullptr, nullptr);
}

// wl_seat: no keyboard, no pointer.
void BindSeat(wl_client* client, void*, uint32_t version, uint32_t id) {
    wl_resource* seat = MakeResource(client, &wl_seat_interface, version, id, &kSeatRelease);
    if (seat != nullptr) {
        wl_seat_send_capabilities(seat, 0);
        if (version >= WL_SEAT_NAME_SINCE_VERSION) {
            wl_seat_send_name(seat, "seat0");
        }
    }
}

// wl_output: 1280 x 720 at 60 Hz, scale 1.
void BindOutput(wl_client* client, void*, uint32_t version, uint32_t id) {
    wl_resource* output = MakeResource(client, &wl_output_interface, version, id, &kFirst);
    if (output == nullptr) {
        return;
    }
    wl_output_send_geometry(output, 0, 0, 340, 190, WL_OUTPUT_SUBPIXEL_UNKNOWN, "test", "core",
                            WL_OUTPUT_TRANSFORM_NORMAL);
    wl_output_send_mode(output, WL_OUTPUT_MODE_CURRENT | WL_OUTPUT_MODE_PREFERRED, 1280, 720,
                        60000);
    if (version >= WL_OUTPUT_SCALE_SINCE_VERSION) {
        wl_output_send_scale(output, 1);
    }
    if (version >= WL_OUTPUT_DONE_SINCE_VERSION) {
        wl_output_send_done(output);
    }
}

void OnClientCreated(wl_listener*, void*) {
    std::printf("client\n");
    std::fflush(stdout);
}
wl_listener clientCreated = {{}, OnClientCreated};

int Terminate(int, void* display) {
    wl_display_terminate(static_cast<wl_display*>(display));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: core_compositor SOCKET\n");
        return 2;
    }
    wl_display* display = wl_display_create();
    if (display == nullptr || wl_display_add_socket(display, argv[1]) != 0) {
        std::fprintf(stderr, "core_compositor: cannot listen on %s\n", argv[1]);
        return 1;
    }
    wl_display_add_client_created_listener(display, &clientCreated);
    wl_display_init_shm(display);  // wl_shm with its pools and buffers
    wl_global_create(display, &wl_compositor_interface, 4, nullptr, BindCompositor);
    wl_global_create(display, &wl_seat_interface, 5, nullptr, BindSeat);
    wl_global_create(display, &wl_output_interface, 3, nullptr, BindOutput);
    wl_event_loop* loop = wl_display_get_event_loop(display);
    wl_event_source* term = wl_event_loop_add_signal(loop, SIGTERM, Terminate, display);
    wl_event_source* interrupt = wl_event_loop_add_signal(loop, SIGINT, Terminate, display);
    std::printf("ready\n");
    std::fflush(stdout);
    wl_display_run(display);
    wl_event_source_remove(interrupt);
    wl_event_source_remove(term);
    wl_display_destroy_clients(display);
    wl_display_destroy(display);
    return 0;
}
