// The About box, and Hyperlink: a static text control turned into a clickable web link.
#pragma once

// The two addresses the About box shows and opens; the resource script uses them too.
#define HUSHPAD_SITEURL "https://hushpad.example/"
#define HUSHPAD_ISSUESURL "https://hushpad.example/issues"

#ifndef RC_INVOKED

#include <windows.h>
#include <shellapi.h>

#include <memory>

// Runs the About box (dialog 105) modally, owned by owner.
void showabout(HWND owner);

// The global atom that names the window property through which links find their objects. Call
// registerlinkatom once before the first attach and releaselinkatom at exit.
void registerlinkatom();
void releaselinkatom();

// The shell call behind Hyperlink::open; ShellExecuteExW unless replaced. Tests point it at a
// recorder to see what a click opens without starting a browser.
using LinkShellExecute = BOOL(WINAPI*)(SHELLEXECUTEINFOW*);
extern LinkShellExecute linkshellexecute;

// One linked static control: blue text, purple once opened, underlined while the pointer is over
// it, a hand cursor, a focus rectangle, and a click or the space key opens the url through the
// shell. The control and its parent are subclassed; both find their state again through window
// properties named by the link atom. The object must outlive the control; when the control is
// destroyed everything is undone and the object can be attached again, keeping its visited state.
class Hyperlink {
public:
    Hyperlink() = default;
    virtual ~Hyperlink();
    Hyperlink(const Hyperlink&) = delete;
    Hyperlink& operator=(const Hyperlink&) = delete;

    // Attaches to control id of dialog; see the other form.
    bool attach(HWND dialog, int id, const char* url);
    // Makes control a link to url (copied). The parent is subclassed once however many links it
    // holds. The control must not already be attached. False only when the copy of url cannot be
    // made, and then nothing is changed but the old url is gone.
    bool attach(HWND control, const char* url);
    // Replaces the url with a copy of url; false, with no url left, when the copy cannot be made.
    bool seturl(const char* url);
    // Asks the shell to open the url and marks the link visited whatever the shell answers. The
    // new colour shows at the control's next repaint.
    void open();

    // Hooks for derived links: the pointer or the focus arrives at or leaves the control.
    virtual void onenter();
    virtual void onleave();

    bool isvisited() const { return visited != FALSE; }
    const char* geturl() const { return url.get(); }

    // What all links of the process share, for tests: the number of attached links whose
    // controls still exist, the underlined font (null when none is attached), the cursor.
    static int attachedcount();
    static HFONT sharedunderlinefont();
    static HCURSOR sharedcursor();
    // The link object attached to control, or null.
    static Hyperlink* fromcontrol(HWND control);

private:
    static LRESULT CALLBACK linkproc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
    static LRESULT CALLBACK parentproc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
    void togglefocusrect(HWND control);

    std::unique_ptr<char[]> url;
    BOOL hovering = FALSE;
    BOOL visited = FALSE;
    // The control's own font, put back when the pointer leaves; the dialog owns it.
    HFONT savedfont = nullptr;
    WNDPROC savedproc = nullptr;
};

#endif
