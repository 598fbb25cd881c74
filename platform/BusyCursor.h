#pragma once
// The wait cursor while long work runs on the program's one thread (a large list read, a closing). A message
// box or modal window shown meanwhile lifts it for as long as it waits for the operator.
class BusyCursor {
public:
    BusyCursor();
    ~BusyCursor();
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

// Puts the ordinary cursor back while it lives, and the busy cursors that were showing after it.
class BusyCursorPause {
public:
    BusyCursorPause();
    ~BusyCursorPause();
    BusyCursorPause(const BusyCursorPause&) = delete;
    BusyCursorPause& operator=(const BusyCursorPause&) = delete;

private:
    int mLifted = 0;
};
