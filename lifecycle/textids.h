// The string-table ids of every text of lifecycle/messages.h, shared by the C++ and the resource
// scripts of the languages (ui/lang/*.rc), in bands of a hundred by where the text shows.
#pragma once

// Captions and the title.
#define IDS_ERRORCAPTION 3000
#define IDS_CAPTION 3001
#define IDS_TITLEPREFIX 3002
#define IDS_NEWDOCUMENTNAME 3003
#define IDS_READONLYMARK 3004
#define IDS_MODIFIEDMARK 3005

// Start-up and the hand-over between carrier and temporary copy.
#define IDS_PATHTOOLONG 3100
#define IDS_PATHUNUSABLE 3101
#define IDS_RICHEDITMISSING 3102
#define IDS_BADSWITCH 3103
#define IDS_PROGRAMDAMAGED 3104
#define IDS_COPYERROR 3105
#define IDS_COPYNOTSTARTED 3106
#define IDS_ERASEERROR 3107
#define IDS_NOWINDOW 3108

// Opening, saving and the file commands.
#define IDS_LOADERROR 3200
#define IDS_SAVEERROR 3201
#define IDS_READONLYREFUSED 3202
#define IDS_EMPTYREFUSED 3203
#define IDS_NOMEMORY 3204
#define IDS_SAVEQUESTION 3205
#define IDS_REPLACEQUESTION 3206
#define IDS_UNCONVERTIBLE 3207
#define IDS_TEXTFILES 3208
#define IDS_TOOLONG 3209
#define IDS_CHANGEDELSEWHERE 3210
#define IDS_LINETOOLONG 3211
#define IDS_CARRIERFILES 3212
#define IDS_NOTACARRIER 3213
#define IDS_NOTAPROGRAM 3214
#define IDS_CARRIERDAMAGED 3215
#define IDS_CARRIERNOTSTARTED 3216
#define IDS_CARRIERINUSE 3217
#define IDS_NOTEDAMAGED 3218

// Passphrases.
#define IDS_WRONGPASSPHRASE 3300
#define IDS_PASSPHRASEMISMATCH 3301
#define IDS_EMPTYPASSPHRASE 3302
#define IDS_UNUSABLEPASSPHRASE 3303

// The strength line: the hint, the whole line, the words, the times (one and more of each unit).
#define IDS_STRENGTHHINT 3400
#define IDS_STRENGTHLINE 3401
#define IDS_STRENGTHINSTANTLY 3402
#define IDS_STRENGTHMORETHAN 3403
#define IDS_STRENGTHWORD 3410      // + Strength, 4 of them
#define IDS_STRENGTHABOUT 3420     // + CrackTime, seconds to centuries
#define IDS_STRENGTHABOUTONE 3430  // the same for an amount of 1

// The editor, Find and Replace, Go To.
#define IDS_NOMOREMATCHES 3500
#define IDS_OPENLINKQUESTION 3501
#define IDS_REPLACEDCOUNT 3502
#define IDS_REPLACEDONE 3503
#define IDS_LINERANGE 3504

// The status bar.
#define IDS_STATUSPOSITION 3600
#define IDS_STATUSZOOM 3601
#define IDS_STATUSREADONLY 3602
#define IDS_STATUSSELECTION 3603
