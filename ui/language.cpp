// The language choice, the loading of menus and dialog templates in the chosen language, and
// the main window's language items.
#include "language.h"

#include "../lifecycle/texts.h"
#include "fontsettings.h"
#include "mainwindow.h"
#include "resource.h"

LANGID languagechoice() {
    return static_cast<LANGID>(readsetting(Setting::language).number);
}

void applylanguagechoice() {
    LANGID choice = languagechoice();
    text::uselanguage(choice ? choice : text::automaticlanguage());
}

void setlanguagechoice(LANGID choice) {
    writesetting(Setting::language, {choice, L""});
    applylanguagechoice();
}

UniqueMenu loadmenu(int id) {
    const void* menu = text::resource(text::Template::menu, static_cast<unsigned>(id));
    return UniqueMenu(menu ? LoadMenuIndirectW(menu) : nullptr);
}

INT_PTR dialogbox(int id, HWND owner, DLGPROC procedure, LPARAM parameter) {
    auto dialog = static_cast<const DLGTEMPLATE*>(
        text::resource(text::Template::dialog, static_cast<unsigned>(id)));
    if (!dialog) return -1;
    return DialogBoxIndirectParamW(GetModuleHandleW(nullptr), dialog, owner, procedure, parameter);
}

HWND createdialog(int id, HWND owner, DLGPROC procedure, LPARAM parameter) {
    auto dialog = static_cast<const DLGTEMPLATE*>(
        text::resource(text::Template::dialog, static_cast<unsigned>(id)));
    if (!dialog) return nullptr;
    return CreateDialogIndirectParamW(GetModuleHandleW(nullptr), dialog, owner, procedure,
                                      parameter);
}

void MainWindow::onlanguageauto() {
    chooselanguage(0);
}

void MainWindow::onlanguagechinese() {
    chooselanguage(text::chinese);
}

void MainWindow::onlanguageenglish() {
    chooselanguage(text::english);
}

void MainWindow::chooselanguage(LANGID choice) {
    setlanguagechoice(choice);
    // The new bar first, then the old one goes: a window without a menu would change its size.
    UniqueMenu bar = loadmenu(IDR_MAINMENU);
    HMENU old = GetMenu(window);
    if (bar && SetMenu(window, bar.get())) {
        bar.release();
        if (old) DestroyMenu(old);
    }
    showtitle();
    updatestatus();
}

bool MainWindow::speaksautomatic() const {
    return languagechoice() == 0;
}

bool MainWindow::speakschinese() const {
    return languagechoice() == text::chinese;
}

bool MainWindow::speaksenglish() const {
    return languagechoice() == text::english;
}
