#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>

#include <cstdint>
#include <string>

// A rectangle of the screen read through shared memory: fast enough on Xvfb to be read
// every millisecond.
class ScreenArea {
  public:
    ScreenArea(Display* display, int x, int y, int width, int height);
    ~ScreenArea();
    ScreenArea(const ScreenArea&) = delete;
    ScreenArea& operator=(const ScreenArea&) = delete;

    // Reads the area; Pixel then gives its colours as 0xRRGGBB.
    void Grab();
    std::uint32_t Pixel(int x, int y) const;
    int Width() const { return width_; }
    int Height() const { return height_; }

  private:
    Display* display_;
    int x_, y_, width_, height_;
    XShmSegmentInfo shm_{};
    XImage* image_ = nullptr;
};

// The X display the program runs on: its window, and the keyboard and pointer as
// XTest drives them.
class XSession {
  public:
    XSession();
    ~XSession();
    XSession(const XSession&) = delete;
    XSession& operator=(const XSession&) = delete;

    Display* Get() const { return display_; }
    // Waits up to `seconds` for a shown top-level window whose title contains `title`,
    // gives it the keyboard and returns its client area's top-left on the screen.
    bool FindWindow(const std::string& title, double seconds, int& left, int& top);

    enum class Modifier { Plain, Shift, Alt, Control };
    // Presses `key` (an X key name) with `modifier` held, and releases both; returns
    // the time the press reached the server.
    double Press(const char* key, Modifier modifier = Modifier::Plain);
    // Clicks the left button at a point of the screen.
    void Click(int x, int y);
    // Types `text` (letters and spaces).
    void Type(const std::string& text);
    // The longest time a press took to reach the server and return, seconds.
    double LongestPress() const { return longestPress_; }

  private:
    void Key(unsigned long keysym, bool down);
    Display* display_;
    double longestPress_ = 0;
};
