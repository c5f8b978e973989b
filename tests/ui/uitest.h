// Helpers shared by the user-interface tests: starting Hushpad.exe, typing into its editor,
// working its menus, file dialogs and passphrase dialogs, and reading what it leaves behind.
#pragma once
