// Every text the program shows the user in a message box, a title or a file dialog, in one
// place, as UTF-16 for the W calls, so they read the same under every ANSI code page. The
// resource scripts keep the texts of menus and dialogs.
#pragma once

#include "version.h"

namespace text {

// Captions: showerror's boxes and the program's questions.
inline constexpr wchar_t errorcaption[] = L"Hushpad::error";
inline constexpr wchar_t caption[] = L"Hushpad";

// The title: prefix, the name of a note without a carrier, and the read-only mark.
inline constexpr wchar_t titleprefix[] = L"Hushpad version " HUSHPAD_VERSION_WIDE L": ";
inline constexpr wchar_t newdocumentname[] = L"<新文件>";
inline constexpr wchar_t readonlymark[] = L" [read-only]";

// Start-up and the hand-over between carrier and temporary copy.
inline constexpr wchar_t pathtoolong[] = L"程式路徑過長!";
inline constexpr wchar_t pathunusable[] = L"程式路徑含有無法使用的字元!";
inline constexpr wchar_t richeditmissing[] = L"Error loading RichEdit control!";
inline constexpr wchar_t badswitch[] = L"格式不正確的指令行參數!";
inline constexpr wchar_t programdamaged[] = L"程式檔案已損毀!";
inline constexpr wchar_t copyerror[] = L"複製檔案錯誤!";
inline constexpr wchar_t copynotstarted[] = L"無法啟動暫存檔案!";
inline constexpr wchar_t eraseerror[] = L"清除暫存檔案錯誤!";
inline constexpr wchar_t nowindow[] = L"無法建立主視窗!";

// Opening, saving and the file commands.
inline constexpr wchar_t loaderror[] = L"載入檔案錯誤!";
inline constexpr wchar_t saveerror[] = L"儲存檔案錯誤!";
inline constexpr wchar_t readonlyrefused[] = L"檔案是只讀的.";
inline constexpr wchar_t emptyrefused[] = L"拒絕儲存空白文件 :)";
inline constexpr wchar_t nomemory[] = L"記憶體不足!";
inline constexpr wchar_t savequestion[] = L"是否儲存修改?";
inline constexpr wchar_t replacequestion[] = L"檔案已存在 - 覆蓋嗎?";
// Save finds the carrier written by someone else since the window read or last saved it.
inline constexpr wchar_t changedelsewhere[] =
    L"載體檔案已在別處被修改 (另一個視窗、hushpad-cli、另一台電腦或備份還原)。\n"
    L"是: 仍然覆蓋\n否: 另存新檔\n取消: 不儲存";
inline constexpr wchar_t unconvertible[] =
    L"部分字元無法以 ANSI 編碼儲存。\n是: 以 UTF-8 儲存\n否: 以 ANSI 儲存 (無法轉換的字元會變成 ?)";
inline constexpr wchar_t textfiles[] = L"文字檔案 (*.txt)";
// A text that would pass the editor's limit (notelimit) is refused whole.
inline constexpr wchar_t toolong[] = L"文字超過 4194304 個字元的上限，未做任何變更。";
// A text with a line longer than the editor can lay out (linelimit) is refused whole.
inline constexpr wchar_t linetoolong[] =
    L"文字中有一行超過 131072 個字元，編輯器無法順利顯示，未做任何變更。";

// Passphrases.
inline constexpr wchar_t wrongpassphrase[] = L"無效密碼!";
inline constexpr wchar_t passphrasemismatch[] = L"Passphrases don't match";
inline constexpr wchar_t emptypassphrase[] = L"密碼不能是空白的!";
inline constexpr wchar_t unusablepassphrase[] = L"密碼含有無法使用的字元!";

// The new-passphrase dialog's strength line, as the first entry is typed: the hint while it is
// empty, then the prefix, the word (very weak, weak, fair, strong), and the time an attacker at
// 10^10 guesses a second needs: instantly, or about (more than) a number and its unit (seconds
// to centuries).
inline constexpr wchar_t strengthhint[] = L"密碼越長越安全：可用幾個詞語組成一句話。";
inline constexpr wchar_t strengthprefix[] = L"強度: ";
inline constexpr const wchar_t* strengthwords[] = {L"極弱", L"弱", L"中等", L"強"};
inline constexpr wchar_t strengthinstantly[] = L" - 瞬間即可破解";
inline constexpr wchar_t strengthabout[] = L" - 破解約需 ";
inline constexpr wchar_t strengthmorethan[] = L" - 破解需超過 ";
inline constexpr const wchar_t* strengthunits[] = {L"",     L" 秒", L" 分鐘", L" 小時",
                                                   L" 天", L" 年", L" 世紀"};

// The editor: Find, and a link that is neither web nor mail (the link follows on a new line).
inline constexpr wchar_t nomorematches[] = L"No more matches.";
inline constexpr wchar_t openlinkquestion[] = L"要開啟這個連結嗎?\n\n";
// Replace All's count (a wsprintfW format: the number replaced).
inline constexpr wchar_t replacedcount[] = L"已取代 %u 個項目。";

// Go To: a line number that names no line of the text.
inline constexpr wchar_t linerange[] = L"行號超出範圍。";

// The status bar: the caret's line and column (1-based, printf), the zoom, a read-only note.
inline constexpr wchar_t statusposition[] = L"第 %ld 行，第 %ld 欄";
// With a selection: the caret's line and column, then how many characters are selected.
inline constexpr wchar_t statusselection[] = L"第 %ld 行，第 %ld 欄 (已選取 %ld 個字元)";
inline constexpr wchar_t statuszoom[] = L"%d%%";
inline constexpr wchar_t statusreadonly[] = L"唯讀";

}  // namespace text
