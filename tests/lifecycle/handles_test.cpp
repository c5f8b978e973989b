// The handle owners: each handle closed exactly once, by whoever owns it last, without
// disturbing the error code a failing call just left.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "handles.h"

namespace {

bool isopen(HANDLE handle) {
    DWORD flags = 0;
    return GetHandleInformation(handle, &flags) != 0;
}

TEST(HandleOwners, CloseOnceWhateverWayTheHandleTravels) {
    HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    ASSERT_TRUE(event);
    {
        UniqueHandle first(event);
        UniqueHandle second(std::move(first));
        EXPECT_FALSE(first);
        UniqueHandle third;
        third = std::move(second);
        EXPECT_FALSE(second);
        EXPECT_EQ(third.get(), event);
        EXPECT_TRUE(isopen(event));
    }
    EXPECT_FALSE(isopen(event)) << "the last owner closes it";

    HANDLE kept = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    {
        UniqueHandle owner(kept);
        EXPECT_EQ(owner.release(), kept);
    }
    EXPECT_TRUE(isopen(kept)) << "a released handle is the caller's";
    HANDLE replacement = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    {
        UniqueHandle owner(kept);
        owner.reset(replacement);
        EXPECT_FALSE(isopen(kept)) << "reset closes what was held";
    }
    EXPECT_FALSE(isopen(replacement));
}

// CreateFileA fails with INVALID_HANDLE_VALUE and the others with null; an owner that took the
// wrong one for empty would close a handle it never had or report a failed open as open.
TEST(HandleOwners, KnowTheirEmptyValues) {
    UniqueFile missing(CreateFileA("Z:\\no such folder\\no such file", GENERIC_READ, 0, nullptr,
                                   OPEN_EXISTING, 0, nullptr));
    EXPECT_FALSE(missing);
    EXPECT_EQ(UniqueFile().get(), INVALID_HANDLE_VALUE);
    EXPECT_EQ(UniqueHandle().get(), nullptr);
    EXPECT_EQ(UniqueKey().get(), nullptr);
    EXPECT_EQ(UniqueFont().get(), nullptr);
    EXPECT_EQ(UniqueMenu().get(), nullptr);

    UniqueKey key;
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software", 0, KEY_READ, key.put()), ERROR_SUCCESS);
    EXPECT_TRUE(key);
}

// A close that fails sets an error of its own; the owner dies on the path that reports the
// error of the call before it, so that one must survive. The handles here are closed behind the
// owners' backs to make their own close fail.
TEST(HandleOwners, ClosingKeepsTheLastError) {
    {
        HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        UniqueHandle owner(event);
        CloseHandle(event);
        SetLastError(ERROR_SHARING_VIOLATION);
    }
    EXPECT_EQ(GetLastError(), DWORD(ERROR_SHARING_VIOLATION));
    {
        HMENU menu = CreatePopupMenu();
        UniqueMenu owner(menu);
        DestroyMenu(menu);
        SetLastError(ERROR_ACCESS_DENIED);
    }
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
}

// A paste that left the clipboard open would shut every other program out of it, and one that
// left the clipboard's block locked would pin it, until Hushpad ends.
TEST(HandleOwners, GiveBackTheClipboardAndLockedBlocks) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 16);
    ASSERT_TRUE(block);
    {
        ASSERT_TRUE(GlobalLock(block));
        UniqueGlobalLock locked(block);
        EXPECT_EQ(GlobalFlags(block) & GMEM_LOCKCOUNT, 1u);
    }
    EXPECT_EQ(GlobalFlags(block) & GMEM_LOCKCOUNT, 0u) << "the lock is given back";
    EXPECT_EQ(GlobalFree(block), nullptr);

    HWND window =
        CreateWindowExA(0, "STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_TRUE(window);
    {
        UniqueClipboard clipboard(OpenClipboard(window) != FALSE);
        ASSERT_TRUE(clipboard);
        EXPECT_EQ(GetOpenClipboardWindow(), window);
    }
    EXPECT_EQ(GetOpenClipboardWindow(), nullptr) << "the clipboard is closed";
    DestroyWindow(window);
}

}  // namespace
