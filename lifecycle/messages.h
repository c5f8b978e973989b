// Every text the program shows the user in a message box, a title or a file dialog, in one
// place: the sources are UTF-8 and compiled to code page 950, so these are the bytes the ANSI
// calls get. The resource scripts keep the texts of menus and dialogs.
#pragma once

namespace text {

// Captions: showerror's boxes and the program's questions.
inline constexpr char errorcaption[] = "Hushpad::error";
inline constexpr char caption[] = "Hushpad";

// The title: prefix, the name of a note without a carrier, and the read-only mark.
inline constexpr char titleprefix[] = "Hushpad version 1.40: ";
inline constexpr char newdocumentname[] = "<新文件>";
inline constexpr char readonlymark[] = " [read-only]";

// Start-up and the hand-over between carrier and temporary copy.
inline constexpr char pathtoolong[] = "程式路徑過長!";
inline constexpr char pathunusable[] = "程式路徑含有無法使用的字元!";
inline constexpr char richeditmissing[] = "Error loading RichEdit control!";
inline constexpr char badswitch[] = "格式不正確的指令行參數!";
inline constexpr char programdamaged[] = "程式檔案已損毀!";
inline constexpr char copyerror[] = "複製檔案錯誤!";
inline constexpr char copynotstarted[] = "無法啟動暫存檔案!";
inline constexpr char eraseerror[] = "清除暫存檔案錯誤!";
inline constexpr char nowindow[] = "無法建立主視窗!";

// Opening, saving and the file commands.
inline constexpr char loaderror[] = "載入檔案錯誤!";
inline constexpr char saveerror[] = "儲存檔案錯誤!";
inline constexpr char readonlyrefused[] = "檔案是只讀的.";
inline constexpr char emptyrefused[] = "拒絕儲存空白文件 :)";
inline constexpr char nomemory[] = "記憶體不足!";
inline constexpr char savequestion[] = "是否儲存修改?";
inline constexpr char replacequestion[] = "檔案已存在 - 覆蓋嗎?";
inline constexpr char unconvertible[] =
    "部分字元無法以 ANSI 編碼儲存。\n是: 以 UTF-8 儲存\n否: 以 ANSI 儲存 (無法轉換的字元會變成 ?)";
inline constexpr char textfiles[] = "文字檔案 (*.txt)";

// Passphrases.
inline constexpr char wrongpassphrase[] = "無效密碼!";
inline constexpr char passphrasemismatch[] = "Passphrases don't match";
inline constexpr char emptypassphrase[] = "密碼不能是空白的!";
inline constexpr char unusablepassphrase[] = "密碼含有無法使用的字元!";

// The new-passphrase dialog's strength line, as the first entry is typed: the hint while it is
// empty, then the prefix, the word (very weak, weak, fair, strong), and the time an attacker at
// 10^10 guesses a second needs: instantly, or about (more than) a number and its unit (seconds
// to centuries).
inline constexpr char strengthhint[] = "密碼越長越安全：可用幾個詞語組成一句話。";
inline constexpr char strengthprefix[] = "強度: ";
inline constexpr const char* strengthwords[] = {"極弱", "弱", "中等", "強"};
inline constexpr char strengthinstantly[] = " - 瞬間即可破解";
inline constexpr char strengthabout[] = " - 破解約需 ";
inline constexpr char strengthmorethan[] = " - 破解需超過 ";
inline constexpr const char* strengthunits[] = {"", " 秒", " 分鐘", " 小時", " 天", " 年", " 世紀"};

// The editor: Find, and a link that is neither web nor mail (the link follows on a new line).
inline constexpr char nomorematches[] = "No more matches.";
inline constexpr char openlinkquestion[] = "要開啟這個連結嗎?\n\n";
// Replace All's count (a wsprintfA format: the number replaced).
inline constexpr char replacedcount[] = "已取代 %u 個項目。";

// Go To: a line number that names no line of the text.
inline constexpr char linerange[] = "行號超出範圍。";

// The status bar: the caret's line and column (1-based, printf), the zoom, a read-only note.
inline constexpr char statusposition[] = "第 %ld 行，第 %ld 欄";
inline constexpr char statuszoom[] = "%d%%";
inline constexpr char statusreadonly[] = "唯讀";

}  // namespace text
