// A stand-in for V4L2 camera device nodes, loaded with LD_PRELOAD: open, ioctl and close
// on paths under /dev/vistrel-fake/ are answered here from a table of controls; every
// other call goes on to the C library.
//
// Nodes: video0, video1 and video2 (the fake "USB Camera" devices) offer exposure with
// an automatic mode (a menu with "manual" and "aperture priority", as UVC cameras have
// it), gain, automatic white balance with a temperature, brightness, contrast and
// automatic focus with a focus value; "bare" offers none. The exposure of video2 holds
// only multiples of 10 from its minimum, though it reports a step of 1, as some cameras do. A value whose automatic mode
// is on is inactive and refused (EACCES), integer values are clamped and rounded to
// their step, as the kernel's control framework does.
//
// Tests reach the table through the functions at the end (see FakeV4l2.h).
#include <dlfcn.h>
#include <fcntl.h>
#include <linux/videodev2.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace {

constexpr const char* kPrefix = "/dev/vistrel-fake/";

struct Control {
    std::uint32_t id;
    std::uint32_t type;
    const char* name;
    int minimum, maximum, step, defaultValue;
    int value;
    std::uint32_t governedBy;  // the automatic switch that makes this one inactive, or 0
    std::vector<int> menu;     // offered menu indexes
    int quantum = 1;           // the value held is a multiple of this (rounded down)
};

struct Node {
    std::vector<Control> controls;
};

std::vector<Control> CameraControls(int exposureQuantum = 1) {
    std::vector<Control> controls{
        {V4L2_CID_BRIGHTNESS, V4L2_CTRL_TYPE_INTEGER, "Brightness", -64, 64, 1, 0, 0, 0, {}},
        {V4L2_CID_CONTRAST, V4L2_CTRL_TYPE_INTEGER, "Contrast", 0, 95, 1, 32, 32, 0, {}},
        {V4L2_CID_AUTO_WHITE_BALANCE, V4L2_CTRL_TYPE_BOOLEAN, "White Balance, Automatic", 0, 1, 1, 1, 1, 0, {}},
        {V4L2_CID_GAIN, V4L2_CTRL_TYPE_INTEGER, "Gain", 0, 100, 1, 0, 0, 0, {}},
        {V4L2_CID_WHITE_BALANCE_TEMPERATURE, V4L2_CTRL_TYPE_INTEGER, "White Balance Temperature", 2800, 6500, 10,
         4600, 4600, V4L2_CID_AUTO_WHITE_BALANCE, {}},
        {V4L2_CID_EXPOSURE_AUTO, V4L2_CTRL_TYPE_MENU, "Auto Exposure", 0, 3, 1, V4L2_EXPOSURE_APERTURE_PRIORITY,
         V4L2_EXPOSURE_APERTURE_PRIORITY, 0, {V4L2_EXPOSURE_MANUAL, V4L2_EXPOSURE_APERTURE_PRIORITY}},
        {V4L2_CID_EXPOSURE_ABSOLUTE, V4L2_CTRL_TYPE_INTEGER, "Exposure Time, Absolute", 3, 2047, 1, 250, 250,
         V4L2_CID_EXPOSURE_AUTO, {}},
        {V4L2_CID_FOCUS_ABSOLUTE, V4L2_CTRL_TYPE_INTEGER, "Focus, Absolute", 0, 1020, 4, 68, 68,
         V4L2_CID_FOCUS_AUTO, {}},
        {V4L2_CID_FOCUS_AUTO, V4L2_CTRL_TYPE_BOOLEAN, "Focus, Automatic Continuous", 0, 1, 1, 1, 1, 0, {}},
    };
    for (Control& control : controls)
        if (control.id == V4L2_CID_EXPOSURE_ABSOLUTE) control.quantum = exposureQuantum;
    return controls;
}

std::map<std::string, Node> DefaultNodes() {
    return {
        {"/dev/vistrel-fake/video0", {CameraControls()}},
        {"/dev/vistrel-fake/video1", {CameraControls()}},
        {"/dev/vistrel-fake/video2", {CameraControls(/*exposureQuantum=*/10)}},
        {"/dev/vistrel-fake/bare", {}},
    };
}

std::recursive_mutex lock;
std::map<std::string, Node>& Nodes() {
    static std::map<std::string, Node> nodes = DefaultNodes();
    return nodes;
}
std::map<int, std::string>& OpenHandles() {
    static std::map<int, std::string> handles;
    return handles;
}

template <typename Function>
Function Next(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

using OpenFunction = int (*)(const char*, int, ...);
using OpenatFunction = int (*)(int, const char*, int, ...);
using CloseFunction = int (*)(int);
using IoctlFunction = int (*)(int, unsigned long, ...);

bool IsFakePath(const char* path) { return path != nullptr && std::strncmp(path, kPrefix, std::strlen(kPrefix)) == 0; }

// Opens a fake node: a real descriptor of /dev/null stands for it.
int OpenFake(const char* path) {
    std::lock_guard guard(lock);
    if (Nodes().count(path) == 0) {
        errno = ENOENT;
        return -1;
    }
    static const auto realOpen = Next<OpenFunction>("open");
    const int fd = realOpen("/dev/null", O_RDWR | O_CLOEXEC);
    if (fd >= 0) OpenHandles()[fd] = path;
    return fd;
}

Control* Find(Node& node, std::uint32_t id) {
    for (Control& control : node.controls)
        if (control.id == id) return &control;
    return nullptr;
}

bool Inactive(Node& node, const Control& control) {
    if (control.governedBy == 0) return false;
    const Control* governing = Find(node, control.governedBy);
    if (governing == nullptr) return false;
    if (governing->id == V4L2_CID_EXPOSURE_AUTO) return governing->value != V4L2_EXPOSURE_MANUAL;
    return governing->value != 0;
}

int Fail(int error) {
    errno = error;
    return -1;
}

int FakeIoctl(const std::string& path, unsigned long request, void* argument) {
    Node& node = Nodes()[path];
    switch (request) {
    case VIDIOC_QUERYCAP: {
        auto* capability = static_cast<v4l2_capability*>(argument);
        std::memset(capability, 0, sizeof *capability);
        std::strncpy(reinterpret_cast<char*>(capability->driver), "vistrel-fake", sizeof capability->driver - 1);
        std::strncpy(reinterpret_cast<char*>(capability->card), "Fake camera", sizeof capability->card - 1);
        capability->capabilities = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING | V4L2_CAP_DEVICE_CAPS;
        capability->device_caps = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING;
        return 0;
    }
    case VIDIOC_QUERYCTRL: {
        auto* query = static_cast<v4l2_queryctrl*>(argument);
        Control* control = Find(node, query->id);
        if (control == nullptr) return Fail(EINVAL);
        const std::uint32_t id = query->id;
        std::memset(query, 0, sizeof *query);
        query->id = id;
        query->type = control->type;
        std::strncpy(reinterpret_cast<char*>(query->name), control->name, sizeof query->name - 1);
        query->minimum = control->minimum;
        query->maximum = control->maximum;
        query->step = control->step;
        query->default_value = control->defaultValue;
        if (Inactive(node, *control)) query->flags |= V4L2_CTRL_FLAG_INACTIVE;
        return 0;
    }
    case VIDIOC_QUERYMENU: {
        auto* item = static_cast<v4l2_querymenu*>(argument);
        Control* control = Find(node, item->id);
        if (control == nullptr || control->type != V4L2_CTRL_TYPE_MENU) return Fail(EINVAL);
        if (std::find(control->menu.begin(), control->menu.end(), int(item->index)) == control->menu.end())
            return Fail(EINVAL);
        std::snprintf(reinterpret_cast<char*>(item->name), sizeof item->name, "Mode %u", item->index);
        return 0;
    }
    case VIDIOC_G_CTRL: {
        auto* value = static_cast<v4l2_control*>(argument);
        Control* control = Find(node, value->id);
        if (control == nullptr) return Fail(EINVAL);
        value->value = control->value;
        return 0;
    }
    case VIDIOC_S_CTRL: {
        auto* value = static_cast<v4l2_control*>(argument);
        Control* control = Find(node, value->id);
        if (control == nullptr) return Fail(EINVAL);
        if (Inactive(node, *control)) return Fail(EACCES);
        if (control->type == V4L2_CTRL_TYPE_MENU) {
            if (std::find(control->menu.begin(), control->menu.end(), value->value) == control->menu.end())
                return Fail(EINVAL);
            control->value = value->value;
            return 0;
        }
        int v = std::clamp(value->value, control->minimum, control->maximum);
        if (control->step > 1) v = control->minimum + (v - control->minimum + control->step / 2) / control->step * control->step;
        if (v > control->maximum) v -= control->step;
        v -= (v - control->minimum) % control->quantum;
        control->value = value->value = v;
        return 0;
    }
    default:
        return Fail(ENOTTY);
    }
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) int open(const char* path, int flags, ...) {
    if (IsFakePath(path)) return OpenFake(path);
    static const auto real = Next<OpenFunction>("open");
    va_list args;
    va_start(args, flags);
    const mode_t mode = (flags & (O_CREAT | O_TMPFILE)) ? va_arg(args, mode_t) : 0;
    va_end(args);
    return real(path, flags, mode);
}

__attribute__((visibility("default"))) int open64(const char* path, int flags, ...) {
    if (IsFakePath(path)) return OpenFake(path);
    static const auto real = Next<OpenFunction>("open64");
    va_list args;
    va_start(args, flags);
    const mode_t mode = (flags & (O_CREAT | O_TMPFILE)) ? va_arg(args, mode_t) : 0;
    va_end(args);
    return real(path, flags, mode);
}

__attribute__((visibility("default"))) int openat(int dir, const char* path, int flags, ...) {
    if (IsFakePath(path)) return OpenFake(path);
    static const auto real = Next<OpenatFunction>("openat");
    va_list args;
    va_start(args, flags);
    const mode_t mode = (flags & (O_CREAT | O_TMPFILE)) ? va_arg(args, mode_t) : 0;
    va_end(args);
    return real(dir, path, flags, mode);
}

__attribute__((visibility("default"))) int openat64(int dir, const char* path, int flags, ...) {
    if (IsFakePath(path)) return OpenFake(path);
    static const auto real = Next<OpenatFunction>("openat64");
    va_list args;
    va_start(args, flags);
    const mode_t mode = (flags & (O_CREAT | O_TMPFILE)) ? va_arg(args, mode_t) : 0;
    va_end(args);
    return real(dir, path, flags, mode);
}

// The fortified entries a build with _FORTIFY_SOURCE calls.
__attribute__((visibility("default"))) int __open_2(const char* path, int flags) { return open(path, flags); }
__attribute__((visibility("default"))) int __open64_2(const char* path, int flags) { return open64(path, flags); }

__attribute__((visibility("default"))) int close(int fd) {
    {
        std::lock_guard guard(lock);
        OpenHandles().erase(fd);
    }
    static const auto real = Next<CloseFunction>("close");
    return real(fd);
}

__attribute__((visibility("default"))) int ioctl(int fd, unsigned long request, ...) {
    va_list args;
    va_start(args, request);
    void* argument = va_arg(args, void*);
    va_end(args);
    {
        std::lock_guard guard(lock);
        const auto handle = OpenHandles().find(fd);
        if (handle != OpenHandles().end()) return FakeIoctl(handle->second, request, argument);
    }
    static const auto real = Next<IoctlFunction>("ioctl");
    return real(fd, request, argument);
}

// ---- for tests ------------------------------------------------------------------------

// Changes a control as the camera itself (or another program) would: no inactive check,
// no rounding. False when the node or control does not exist.
__attribute__((visibility("default"))) bool vistrel_fake_v4l2_poke(const char* path, std::uint32_t id, int value) {
    std::lock_guard guard(lock);
    auto node = Nodes().find(path);
    if (node == Nodes().end()) return false;
    Control* control = Find(node->second, id);
    if (control == nullptr) return false;
    control->value = value;
    return true;
}

__attribute__((visibility("default"))) bool vistrel_fake_v4l2_peek(const char* path, std::uint32_t id, int* value) {
    std::lock_guard guard(lock);
    auto node = Nodes().find(path);
    if (node == Nodes().end()) return false;
    Control* control = Find(node->second, id);
    if (control == nullptr) return false;
    *value = control->value;
    return true;
}

// Every node back to its defaults (open handles stay open).
__attribute__((visibility("default"))) void vistrel_fake_v4l2_reset() {
    std::lock_guard guard(lock);
    Nodes() = DefaultNodes();
}

// How many handles on fake nodes are open.
__attribute__((visibility("default"))) int vistrel_fake_v4l2_open_handles() {
    std::lock_guard guard(lock);
    return int(OpenHandles().size());
}

}  // extern "C"
