#pragma once

// While alive, this process obeys file permission bits even when run as root (its
// capability to override them is dropped from the effective set, then restored).
class ObeyFilePermissions {
  public:
    ObeyFilePermissions();
    ~ObeyFilePermissions();
    ObeyFilePermissions(const ObeyFilePermissions&) = delete;
    ObeyFilePermissions& operator=(const ObeyFilePermissions&) = delete;

    // False when the permission bits cannot be made to bind (the test should skip).
    bool Active() const { return active_; }

  private:
    bool active_ = false;
    bool dropped_ = false;
    unsigned effective_ = 0;
};
