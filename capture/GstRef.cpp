/*
 * Initialises GStreamer at most once per process through a function-local static, reusing any
 * earlier initialisation and the first attempt's result.
 */
#include "GstRef.h"

namespace vistrel {

bool EnsureGStreamer() {
    static const bool initialised = [] {
        if (gst_is_initialized()) return true;
        GError* error = nullptr;
        const bool ok = gst_init_check(nullptr, nullptr, &error);
        if (error) g_error_free(error);
        return ok;
    }();
    return initialised;
}

}  // namespace vistrel
