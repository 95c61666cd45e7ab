/*
 * Drives an X display for the bench and reads back what it shows. The window search polls the tree
 * from the root down, and the match gets the keyboard focus, so the synthetic keys sent afterwards
 * reach it. Requests are queued by Xlib, so each public action ends in XSync, which returns once
 * the server has handled them. Screen reading is separate: Grab fills a memory segment shared with
 * the server, and Pixel reads from it without another request.
 */
#include "XSession.h"

#include "SinkCapture.h"

#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <cctype>
#include <cstring>
#include <stdexcept>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <thread>

ScreenArea::ScreenArea(Display* display, int x, int y, int width, int height)
    : display_(display), x_(x), y_(y), width_(width), height_(height) {
    const int screen = DefaultScreen(display);
    // With null data this only works out the layout; bytes_per_line, which may include padding,
    // then sizes the segment.
    image_ = XShmCreateImage(display, DefaultVisual(display, screen),
                             static_cast<unsigned>(DefaultDepth(display, screen)), ZPixmap, nullptr,
                             &shm_, static_cast<unsigned>(width), static_cast<unsigned>(height));
    // Pixel steps four bytes per pixel, so any other format would be misread.
    if (!image_ || image_->bits_per_pixel != 32)
        throw std::runtime_error("the screen is not 32 bits a pixel");
    shm_.shmid =
        shmget(IPC_PRIVATE, static_cast<size_t>(image_->bytes_per_line * height), IPC_CREAT | 0600);
    shm_.shmaddr = image_->data = static_cast<char*>(shmat(shm_.shmid, nullptr, 0));
    // Removed now, so that it goes when the last user detaches, whatever happens.
    shmctl(shm_.shmid, IPC_RMID, nullptr);
    shm_.readOnly = False;
    if (shm_.shmaddr == reinterpret_cast<char*>(-1) || !XShmAttach(display, &shm_))
        throw std::runtime_error("no shared memory with the X server");
}

ScreenArea::~ScreenArea() {
    // The server lets go first, then the image structure is freed, which for a shared image leaves
    // the pixels alone; shmdt comes last.
    XShmDetach(display_, &shm_);
    XDestroyImage(image_);
    shmdt(shm_.shmaddr);
}

void ScreenArea::Grab() {
    XShmGetImage(display_, DefaultRootWindow(display_), image_, x_, y_, AllPlanes);
}

std::uint32_t ScreenArea::Pixel(int x, int y) const {
    std::uint32_t value = 0;
    // With 400 bytes a line, x = 3 and y = 2 read at 2 * 400 + 3 * 4 = 812. Nothing checks the
    // range: x and y must lie inside the area.
    std::memcpy(&value, image_->data + y * image_->bytes_per_line + x * 4, sizeof value);
    return value & 0xFFFFFFu;
}

XSession::XSession() : display_(XOpenDisplay(nullptr)) {
    if (!display_)
        throw std::runtime_error("cannot open the X display");
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XShmQueryExtension(display_) ||
        !XTestQueryExtension(display_, &event, &error, &major, &minor))
        throw std::runtime_error("the X server has no MIT-SHM or XTEST");
}

XSession::~XSession() {
    XCloseDisplay(display_);
}

namespace {

// The shown window under `parent` (itself included) whose title contains `title`; a
// window manager, if any, puts the program's window inside a frame of its own.
Window FindShown(Display* display, Window parent, const std::string& title) {
    XWindowAttributes attributes{};
    // A window that is not viewable has no viewable descendants, so its whole branch is skipped.
    if (!XGetWindowAttributes(display, parent, &attributes) || attributes.map_state != IsViewable)
        return 0;
    char* name = nullptr;
    if (XFetchName(display, parent, &name) && name) {
        const bool match = std::strstr(name, title.c_str()) != nullptr;
        XFree(name);
        if (match)
            return parent;
    }
    Window root = 0, grandparent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    Window found = 0;
    if (XQueryTree(display, parent, &root, &grandparent, &children, &count)) {
        for (unsigned i = 0; i < count && !found; ++i)
            found = FindShown(display, children[i], title);
        if (children)
            XFree(children);
    }
    return found;
}

} // namespace

bool XSession::FindWindow(const std::string& title, double seconds, int& left, int& top) {
    const double until = MonotonicNow() + seconds;
    const Window root = DefaultRootWindow(display_);
    // When the time runs out, left and top keep their old values.
    while (MonotonicNow() < until) {
        if (const Window found = FindShown(display_, root, title)) {
            Window child = 0;
            // Translating the window's own origin gives the right point however deep in frames it
            // sits.
            XTranslateCoordinates(display_, found, root, 0, 0, &left, &top, &child);
            XSetInputFocus(display_, found, RevertToPointerRoot, CurrentTime);
            XSync(display_, False);
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

void XSession::Key(unsigned long keysym, bool down) {
    XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, keysym), down ? True : False,
                      CurrentTime);
}

double XSession::Press(const char* key, Modifier modifier) {
    const KeySym held = modifier == Modifier::Shift ? XK_Shift_L
                        : modifier == Modifier::Alt ? XK_Alt_L
                                                    : XK_Control_L;
    if (modifier != Modifier::Plain)
        Key(held, true);
    // The modifier is handled before the clock is read, so it adds nothing to the measured time.
    XSync(display_, False);
    const double before = MonotonicNow();
    Key(XStringToKeysym(key), true);
    XSync(display_, False);
    const double after = MonotonicNow();
    longestPress_ = std::max(longestPress_, after - before);
    Key(XStringToKeysym(key), false);
    if (modifier != Modifier::Plain)
        Key(held, false);
    XSync(display_, False);
    // The server took the press between the two readings, so the midpoint is wrong by at most half
    // the gap: 0.4 ms apart means within 0.2 ms.
    return (before + after) / 2;
}

void XSession::Click(int x, int y) {
    // The pointer moves first, as the button events carry no position.
    XTestFakeMotionEvent(display_, DefaultScreen(display_), x, y, CurrentTime);
    XTestFakeButtonEvent(display_, 1, True, CurrentTime);
    XTestFakeButtonEvent(display_, 1, False, CurrentTime);
    XSync(display_, False);
}

void XSession::Type(const std::string& text) {
    for (char c : text) {
        // A letter's key name is the letter itself, so 'P' becomes "p" with Shift held.
        const char name[2] = {static_cast<char>(std::tolower(static_cast<unsigned char>(c))), 0};
        Press(c == ' ' ? "space" : name,
              std::isupper(static_cast<unsigned char>(c)) ? Modifier::Shift : Modifier::Plain);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}
