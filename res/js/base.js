// The prelude of every script tool: evaluated before the tool's main.js.
// Enumerations carry the values of the Qt enumerations of the same meaning.

var AlignMent = {
    Left: 1,
    Leading: 1,
    Right: 2,
    Trailing: 2,
    HCenter: 4,
    Justify: 8,
    Absolute: 16,
    Horizontal_Mask: 31,
    Top: 32,
    Bottom: 64,
    VCenter: 128,
    Baseline: 256,
    Vertical_Mask: 480,
    Center: 132,
    Start: 0x1,
    End: 0x2
};

var ViewAttribute = {
    Disabled: 0,
    UnderMouse: 1,
    MouseTracking: 2,
    ContentsPropagated: 3,
    OpaquePaintEvent: 4,
    NoBackground: 4,
    StaticContents: 5,
    LaidOut: 7,
    PaintOnScreen: 8,
    NoSystemBackground: 9,
    UpdatesDisabled: 10,
    Mapped: 11,
    MacNoClickThrough: 12,
    InputMethodEnabled: 14,
    WState_Visible: 15,
    WState_Hidden: 16,
    ForceDisabled: 32,
    KeyCompression: 33,
    PendingMoveEvent: 34,
    PendingResizeEvent: 35,
    SetPalette: 36,
    SetFont: 37,
    SetCursor: 38,
    NoChildEventsFromChildren: 39,
    WindowModified: 41,
    Resized: 42,
    Moved: 43,
    PendingUpdate: 44,
    InvalidSize: 45,
    MacBrushedMetal: 46,
    MacMetalStyle: 46,
    CustomWhatsThis: 47,
    LayoutOnEntireRect: 48,
    OutsideWSRange: 49,
    GrabbedShortcut: 50,
    TransparentForMouseEvents: 51,
    PaintUnclipped: 52,
    SetWindowIcon: 53,
    NoMouseReplay: 54,
    DeleteOnClose: 55,
    RightToLeft: 56,
    SetLayoutDirection: 57,
    NoChildEventsForParent: 58,
    ForceUpdatesDisabled: 59,
    WState_Created: 60,
    WState_CompressKeys: 61,
    WState_InPaintEvent: 62,
    WState_Reparented: 63,
    WState_ConfigPending: 64,
    WState_Polished: 66,
    WState_DND: 67,
    WState_OwnSizePolicy: 68,
    WState_ExplicitShowHide: 69,
    ShowModal: 70,
    MouseNoMask: 71,
    GroupLeader: 72,
    NoMousePropagation: 73,
    Hover: 74,
    InputMethodTransparent: 75,
    QuitOnClose: 76,
    KeyboardFocusChange: 77,
    AcceptDrops: 78,
    DropSiteRegistered: 79,
    ForceAcceptDrops: 79,
    WindowPropagation: 80,
    NoX11EventCompression: 81,
    TintedBackground: 82,
    X11OpenGLOverlay: 83,
    AlwaysShowToolTips: 84,
    MacOpaqueSizeGrip: 85,
    SetStyle: 86,
    SetLocale: 87,
    MacShowFocusRect: 88,
    MacNormalSize: 89,
    MacSmallSize: 90,
    MacMiniSize: 91,
    LayoutUsesWidgetRect: 92,
    StyledBackground: 93,
    MSWindowsUseDirect3D: 94,
    CanHostQMdiSubWindowTitleBar: 95,
    MacAlwaysShowToolWindow: 96,
    StyleSheet: 97,
    ShowWithoutActivating: 98,
    X11BypassTransientForHint: 99,
    NativeWindow: 100,
    DontCreateNativeAncestors: 101,
    MacVariableSize: 102,
    DontShowOnScreen: 103,
    X11NetWmWindowTypeDesktop: 104,
    X11NetWmWindowTypeDock: 105,
    X11NetWmWindowTypeToolBar: 106,
    X11NetWmWindowTypeMenu: 107,
    X11NetWmWindowTypeUtility: 108,
    X11NetWmWindowTypeSplash: 109,
    X11NetWmWindowTypeDialog: 110,
    X11NetWmWindowTypeDropDownMenu: 111,
    X11NetWmWindowTypePopupMenu: 112,
    X11NetWmWindowTypeToolTip: 113,
    X11NetWmWindowTypeNotification: 114,
    X11NetWmWindowTypeCombo: 115,
    X11NetWmWindowTypeDND: 116,
    MacFrameworkScaled: 117,
    SetWindowModality: 118,
    WState_WindowOpacitySet: 119,
    TranslucentBackground: 120,
    AcceptTouchEvents: 121,
    WState_AcceptedTouchBeginEvent: 122,
    TouchPadAcceptSingleTouchEvents: 123,
    X11DoNotAcceptFocus: 126,
    MacNoShadow: 127,
    AlwaysStackOnTop: 128,
    TabletTracking: 129,
    ContentsMarginsRespectsSafeArea: 130,
    StyleSheetTarget: 131,
    AttributeCount: 132
};

var WrapMode = {
    NoWrap: 0,
    WordWrap: 1,
    ManualWrap: 2,
    WrapAnywhere: 3,
    WrapAtWordBoundaryOrAnywhere: 4
};

var LineWrapMode = {
    NoWrap: 0,
    WidgetWidth: 1,
    FixedPixelWidth: 2,
    FixedColumnWidth: 3
};

var ItemFlag = {
    No: 0,
    Selectable: 1,
    Editable: 2,
    DragEnabled: 4,
    DropEnabled: 8,
    UserCheckable: 16,
    Enabled: 32,
    AutoTristate: 64,
    Tristate: 64,
    NeverHasChildren: 128,
    UserTristate: 256
};

var MatchFlag = {
    Exactly: 0,
    Contains: 1,
    StartsWith: 2,
    EndsWith: 3,
    RegExp: 4,
    Wildcard: 5,
    FixedString: 8,
    RegularExpression: 9,
    CaseSensitive: 16,
    Wrap: 32,
    Recursive: 64
};

var ContextMenuPolicy = {
    No: 0,
    Default: 1,
    Actions: 2,
    Custom: 3,
    Prevent: 4
};

var ScrollBarPolicy = {
    AsNeeded: 0,
    AlwaysOff: 1,
    AlwaysOn: 2
};

var KeyBoard = {
    Key_Escape: 0x1000000,
    Key_Tab: 0x1000001,
    Key_Backtab: 0x1000002,
    Key_Backspace: 0x1000003,
    Key_Return: 0x1000004,
    Key_Enter: 0x1000005,
    Key_Insert: 0x1000006,
    Key_Delete: 0x1000007,
    Key_Pause: 0x1000008,
    Key_Print: 0x1000009,
    Key_SysReq: 0x100000a,
    Key_Clear: 0x100000b,
    Key_Home: 0x1000010,
    Key_End: 0x1000011,
    Key_Left: 0x1000012,
    Key_Up: 0x1000013,
    Key_Right: 0x1000014,
    Key_Down: 0x1000015,
    Key_PageUp: 0x1000016,
    Key_PageDown: 0x1000017,
    Key_Shift: 0x1000020,
    Key_Control: 0x1000021,
    Key_Meta: 0x1000022,
    Key_Alt: 0x1000023,
    Key_CapsLock: 0x1000024,
    Key_NumLock: 0x1000025,
    Key_ScrollLock: 0x1000026,
    Key_F1: 0x1000030,
    Key_F2: 0x1000031,
    Key_F3: 0x1000032,
    Key_F4: 0x1000033,
    Key_F5: 0x1000034,
    Key_F6: 0x1000035,
    Key_F7: 0x1000036,
    Key_F8: 0x1000037,
    Key_F9: 0x1000038,
    Key_F10: 0x1000039,
    Key_F11: 0x100003a,
    Key_F12: 0x100003b,
    Key_F13: 0x100003c,
    Key_F14: 0x100003d,
    Key_F15: 0x100003e,
    Key_F16: 0x100003f,
    Key_F17: 0x1000040,
    Key_F18: 0x1000041,
    Key_F19: 0x1000042,
    Key_F20: 0x1000043,
    Key_F21: 0x1000044,
    Key_F22: 0x1000045,
    Key_F23: 0x1000046,
    Key_F24: 0x1000047,
    Key_F25: 0x1000048,
    Key_F26: 0x1000049,
    Key_F27: 0x100004a,
    Key_F28: 0x100004b,
    Key_F29: 0x100004c,
    Key_F30: 0x100004d,
    Key_F31: 0x100004e,
    Key_F32: 0x100004f,
    Key_F33: 0x1000050,
    Key_F34: 0x1000051,
    Key_F35: 0x1000052,
    Key_Super_L: 0x1000053,
    Key_Super_R: 0x1000054,
    Key_Menu: 0x1000055,
    Key_Hyper_L: 0x1000056,
    Key_Hyper_R: 0x1000057,
    Key_Help: 0x1000058,
    Key_Direction_L: 0x1000059,
    Key_Direction_R: 0x1000060,
    Key_Space: 32,
    Key_Any: 32,
    Key_Exclam: 33,
    Key_QuoteDbl: 34,
    Key_NumberSign: 35,
    Key_Dollar: 36,
    Key_Percent: 37,
    Key_Ampersand: 38,
    Key_Apostrophe: 39,
    Key_ParenLeft: 40,
    Key_ParenRight: 41,
    Key_Asterisk: 42,
    Key_Plus: 43,
    Key_Comma: 44,
    Key_Minus: 45,
    Key_Period: 46,
    Key_Slash: 47,
    Key_0: 48,
    Key_1: 49,
    Key_2: 50,
    Key_3: 51,
    Key_4: 52,
    Key_5: 53,
    Key_6: 54,
    Key_7: 55,
    Key_8: 56,
    Key_9: 57,
    Key_Colon: 58,
    Key_Semicolon: 59,
    Key_Less: 60,
    Key_Equal: 61,
    Key_Greater: 62,
    Key_Question: 63,
    Key_At: 64,
    Key_A: 65,
    Key_B: 66,
    Key_C: 67,
    Key_D: 68,
    Key_E: 69,
    Key_F: 70,
    Key_G: 71,
    Key_H: 72,
    Key_I: 73,
    Key_J: 74,
    Key_K: 75,
    Key_L: 76,
    Key_M: 77,
    Key_N: 78,
    Key_O: 79,
    Key_P: 80,
    Key_Q: 81,
    Key_R: 82,
    Key_S: 83,
    Key_T: 84,
    Key_U: 85,
    Key_V: 86,
    Key_W: 87,
    Key_X: 88,
    Key_Y: 89,
    Key_Z: 90,
    Key_BracketLeft: 91,
    Key_Backslash: 92,
    Key_BracketRight: 93,
    Key_AsciiCircum: 94,
    Key_Underscore: 95,
    Key_QuoteLeft: 96,
    Key_BraceLeft: 123,
    Key_Bar: 124,
    Key_BraceRight: 125,
    Key_AsciiTilde: 126,
    Key_nobreakspace: 160,
    Key_exclamdown: 161,
    Key_cent: 162,
    Key_sterling: 163,
    Key_currency: 164,
    Key_yen: 165,
    Key_brokenbar: 166,
    Key_section: 167,
    Key_diaeresis: 168,
    Key_copyright: 169,
    Key_ordfeminine: 170,
    Key_guillemotleft: 171,
    Key_notsign: 172,
    Key_hyphen: 173,
    Key_registered: 174,
    Key_macron: 175,
    Key_degree: 176,
    Key_plusminus: 177,
    Key_twosuperior: 178,
    Key_threesuperior: 179,
    Key_acute: 180,
    Key_mu: 181,
    Key_paragraph: 182,
    Key_periodcentered: 183,
    Key_cedilla: 184,
    Key_onesuperior: 185,
    Key_masculine: 186,
    Key_guillemotright: 187,
    Key_onequarter: 188,
    Key_onehalf: 189,
    Key_threequarters: 190,
    Key_questiondown: 191,
    Key_Agrave: 192,
    Key_Aacute: 193,
    Key_Acircumflex: 194,
    Key_Atilde: 195,
    Key_Adiaeresis: 196,
    Key_Aring: 197,
    Key_AE: 198,
    Key_Ccedilla: 199,
    Key_Egrave: 200,
    Key_Eacute: 201,
    Key_Ecircumflex: 202,
    Key_Ediaeresis: 203,
    Key_Igrave: 204,
    Key_Iacute: 205,
    Key_Icircumflex: 206,
    Key_Idiaeresis: 207,
    Key_ETH: 208,
    Key_Ntilde: 209,
    Key_Ograve: 210,
    Key_Oacute: 211,
    Key_Ocircumflex: 212,
    Key_Otilde: 213,
    Key_Odiaeresis: 214,
    Key_multiply: 215,
    Key_Ooblique: 216,
    Key_Ugrave: 217,
    Key_Uacute: 218,
    Key_Ucircumflex: 219,
    Key_Udiaeresis: 220,
    Key_Yacute: 221,
    Key_THORN: 222,
    Key_ssharp: 223,
    Key_division: 247,
    Key_ydiaeresis: 255,
    Key_AltGr: 0x1001103,
    Key_Multi_key: 0x1001120,
    Key_Codeinput: 0x1001137,
    Key_SingleCandidate: 0x100113c,
    Key_MultipleCandidate: 0x100113d,
    Key_PreviousCandidate: 0x100113e,
    Key_Mode_switch: 0x100117e,
    Key_Kanji: 0x1001121,
    Key_Muhenkan: 0x1001122,
    Key_Henkan: 0x1001123,
    Key_Romaji: 0x1001124,
    Key_Hiragana: 0x1001125,
    Key_Katakana: 0x1001126,
    Key_Hiragana_Katakana: 0x1001127,
    Key_Zenkaku: 0x1001128,
    Key_Hankaku: 0x1001129,
    Key_Zenkaku_Hankaku: 0x100112a,
    Key_Touroku: 0x100112b,
    Key_Massyo: 0x100112c,
    Key_Kana_Lock: 0x100112d,
    Key_Kana_Shift: 0x100112e,
    Key_Eisu_Shift: 0x100112f,
    Key_Eisu_toggle: 0x1001130,
    Key_Hangul: 0x1001131,
    Key_Hangul_Start: 0x1001132,
    Key_Hangul_End: 0x1001133,
    Key_Hangul_Hanja: 0x1001134,
    Key_Hangul_Jamo: 0x1001135,
    Key_Hangul_Romaja: 0x1001136,
    Key_Hangul_Jeonja: 0x1001138,
    Key_Hangul_Banja: 0x1001139,
    Key_Hangul_PreHanja: 0x100113a,
    Key_Hangul_PostHanja: 0x100113b,
    Key_Hangul_Special: 0x100113f,
    Key_Dead_Grave: 0x1001250,
    Key_Dead_Acute: 0x1001251,
    Key_Dead_Circumflex: 0x1001252,
    Key_Dead_Tilde: 0x1001253,
    Key_Dead_Macron: 0x1001254,
    Key_Dead_Breve: 0x1001255,
    Key_Dead_Abovedot: 0x1001256,
    Key_Dead_Diaeresis: 0x1001257,
    Key_Dead_Abovering: 0x1001258,
    Key_Dead_Doubleacute: 0x1001259,
    Key_Dead_Caron: 0x100125a,
    Key_Dead_Cedilla: 0x100125b,
    Key_Dead_Ogonek: 0x100125c,
    Key_Dead_Iota: 0x100125d,
    Key_Dead_Voiced_Sound: 0x100125e,
    Key_Dead_Semivoiced_Sound: 0x100125f,
    Key_Dead_Belowdot: 0x1001260,
    Key_Dead_Hook: 0x1001261,
    Key_Dead_Horn: 0x1001262,
    Key_Dead_Stroke: 0x1001263,
    Key_Dead_Abovecomma: 0x1001264,
    Key_Dead_Abovereversedcomma: 0x1001265,
    Key_Dead_Doublegrave: 0x1001266,
    Key_Dead_Belowring: 0x1001267,
    Key_Dead_Belowmacron: 0x1001268,
    Key_Dead_Belowcircumflex: 0x1001269,
    Key_Dead_Belowtilde: 0x100126a,
    Key_Dead_Belowbreve: 0x100126b,
    Key_Dead_Belowdiaeresis: 0x100126c,
    Key_Dead_Invertedbreve: 0x100126d,
    Key_Dead_Belowcomma: 0x100126e,
    Key_Dead_Currency: 0x100126f,
    Key_Dead_a: 0x1001280,
    Key_Dead_A: 0x1001281,
    Key_Dead_e: 0x1001282,
    Key_Dead_E: 0x1001283,
    Key_Dead_i: 0x1001284,
    Key_Dead_I: 0x1001285,
    Key_Dead_o: 0x1001286,
    Key_Dead_O: 0x1001287,
    Key_Dead_u: 0x1001288,
    Key_Dead_U: 0x1001289,
    Key_Dead_Small_Schwa: 0x100128a,
    Key_Dead_Capital_Schwa: 0x100128b,
    Key_Dead_Greek: 0x100128c,
    Key_Dead_Lowline: 0x1001290,
    Key_Dead_Aboveverticalline: 0x1001291,
    Key_Dead_Belowverticalline: 0x1001292,
    Key_Dead_Longsolidusoverlay: 0x1001293,
    Key_Back: 0x1000061,
    Key_Forward: 0x1000062,
    Key_Stop: 0x1000063,
    Key_Refresh: 0x1000064,
    Key_VolumeDown: 0x1000070,
    Key_VolumeMute: 0x1000071,
    Key_VolumeUp: 0x1000072,
    Key_BassBoost: 0x1000073,
    Key_BassUp: 0x1000074,
    Key_BassDown: 0x1000075,
    Key_TrebleUp: 0x1000076,
    Key_TrebleDown: 0x1000077,
    Key_MediaPlay: 0x1000080,
    Key_MediaStop: 0x1000081,
    Key_MediaPrevious: 0x1000082,
    Key_MediaNext: 0x1000083,
    Key_MediaRecord: 0x1000084,
    Key_MediaPause: 0x1000085,
    Key_MediaTogglePlayPause: 0x1000086,
    Key_HomePage: 0x1000090,
    Key_Favorites: 0x1000091,
    Key_Search: 0x1000092,
    Key_Standby: 0x1000093,
    Key_OpenUrl: 0x1000094,
    Key_LaunchMail: 0x10000a0,
    Key_LaunchMedia: 0x10000a1,
    Key_Launch0: 0x10000a2,
    Key_Launch1: 0x10000a3,
    Key_Launch2: 0x10000a4,
    Key_Launch3: 0x10000a5,
    Key_Launch4: 0x10000a6,
    Key_Launch5: 0x10000a7,
    Key_Launch6: 0x10000a8,
    Key_Launch7: 0x10000a9,
    Key_Launch8: 0x10000aa,
    Key_Launch9: 0x10000ab,
    Key_LaunchA: 0x10000ac,
    Key_LaunchB: 0x10000ad,
    Key_LaunchC: 0x10000ae,
    Key_LaunchD: 0x10000af,
    Key_LaunchE: 0x10000b0,
    Key_LaunchF: 0x10000b1,
    Key_MonBrightnessUp: 0x10000b2,
    Key_MonBrightnessDown: 0x10000b3,
    Key_KeyboardLightOnOff: 0x10000b4,
    Key_KeyboardBrightnessUp: 0x10000b5,
    Key_KeyboardBrightnessDown: 0x10000b6,
    Key_PowerOff: 0x10000b7,
    Key_WakeUp: 0x10000b8,
    Key_Eject: 0x10000b9,
    Key_ScreenSaver: 0x10000ba,
    Key_WWW: 0x10000bb,
    Key_Memo: 0x10000bc,
    Key_LightBulb: 0x10000bd,
    Key_Shop: 0x10000be,
    Key_History: 0x10000bf,
    Key_AddFavorite: 0x10000c0,
    Key_HotLinks: 0x10000c1,
    Key_BrightnessAdjust: 0x10000c2,
    Key_Finance: 0x10000c3,
    Key_Community: 0x10000c4,
    Key_AudioRewind: 0x10000c5,
    Key_BackForward: 0x10000c6,
    Key_ApplicationLeft: 0x10000c7,
    Key_ApplicationRight: 0x10000c8,
    Key_Book: 0x10000c9,
    Key_CD: 0x10000ca,
    Key_Calculator: 0x10000cb,
    Key_ToDoList: 0x10000cc,
    Key_ClearGrab: 0x10000cd,
    Key_Close: 0x10000ce,
    Key_Copy: 0x10000cf,
    Key_Cut: 0x10000d0,
    Key_Display: 0x10000d1,
    Key_DOS: 0x10000d2,
    Key_Documents: 0x10000d3,
    Key_Excel: 0x10000d4,
    Key_Explorer: 0x10000d5,
    Key_Game: 0x10000d6,
    Key_Go: 0x10000d7,
    Key_iTouch: 0x10000d8,
    Key_LogOff: 0x10000d9,
    Key_Market: 0x10000da,
    Key_Meeting: 0x10000db,
    Key_MenuKB: 0x10000dc,
    Key_MenuPB: 0x10000dd,
    Key_MySites: 0x10000de,
    Key_News: 0x10000df,
    Key_OfficeHome: 0x10000e0,
    Key_Option: 0x10000e1,
    Key_Paste: 0x10000e2,
    Key_Phone: 0x10000e3,
    Key_Calendar: 0x10000e4,
    Key_Reply: 0x10000e5,
    Key_Reload: 0x10000e6,
    Key_RotateWindows: 0x10000e7,
    Key_RotationPB: 0x10000e8,
    Key_RotationKB: 0x10000e9,
    Key_Save: 0x10000ea,
    Key_Send: 0x10000eb,
    Key_Spell: 0x10000ec,
    Key_SplitScreen: 0x10000ed,
    Key_Support: 0x10000ee,
    Key_TaskPane: 0x10000ef,
    Key_Terminal: 0x10000f0,
    Key_Tools: 0x10000f1,
    Key_Travel: 0x10000f2,
    Key_Video: 0x10000f3,
    Key_Word: 0x10000f4,
    Key_Xfer: 0x10000f5,
    Key_ZoomIn: 0x10000f6,
    Key_ZoomOut: 0x10000f7,
    Key_Away: 0x10000f8,
    Key_Messenger: 0x10000f9,
    Key_WebCam: 0x10000fa,
    Key_MailForward: 0x10000fb,
    Key_Pictures: 0x10000fc,
    Key_Music: 0x10000fd,
    Key_Battery: 0x10000fe,
    Key_Bluetooth: 0x10000ff,
    Key_WLAN: 0x1000100,
    Key_UWB: 0x1000101,
    Key_AudioForward: 0x1000102,
    Key_AudioRepeat: 0x1000103,
    Key_AudioRandomPlay: 0x1000104,
    Key_Subtitle: 0x1000105,
    Key_AudioCycleTrack: 0x1000106,
    Key_Time: 0x1000107,
    Key_Hibernate: 0x1000108,
    Key_View: 0x1000109,
    Key_TopMenu: 0x100010a,
    Key_PowerDown: 0x100010b,
    Key_Suspend: 0x100010c,
    Key_ContrastAdjust: 0x100010d,
    Key_LaunchG: 0x100010e,
    Key_LaunchH: 0x100010f,
    Key_TouchpadToggle: 0x1000110,
    Key_TouchpadOn: 0x1000111,
    Key_TouchpadOff: 0x1000112,
    Key_MicMute: 0x1000113,
    Key_Red: 0x1000114,
    Key_Green: 0x1000115,
    Key_Yellow: 0x1000116,
    Key_Blue: 0x1000117,
    Key_ChannelUp: 0x1000118,
    Key_ChannelDown: 0x1000119,
    Key_Guide: 0x100011a,
    Key_Info: 0x100011b,
    Key_Settings: 0x100011c,
    Key_MicVolumeUp: 0x100011d,
    Key_MicVolumeDown: 0x100011e,
    Key_New: 0x1000120,
    Key_Open: 0x1000121,
    Key_Find: 0x1000122,
    Key_Undo: 0x1000123,
    Key_Redo: 0x1000124,
    Key_MediaLast: 0x100ffff,
    Key_Select: 0x1010000,
    Key_Yes: 0x1010001,
    Key_No: 0x1010002,
    Key_Cancel: 0x1020001,
    Key_Printer: 0x1020002,
    Key_Execute: 0x1020003,
    Key_Sleep: 0x1020004,
    Key_Play: 0x1020005,
    Key_Zoom: 0x1020006,
    Key_Exit: 0x102000a,
    Key_Context1: 0x1100000,
    Key_Context2: 0x1100001,
    Key_Context3: 0x1100002,
    Key_Context4: 0x1100003,
    Key_Call: 0x1100004,
    Key_Hangup: 0x1100005,
    Key_Flip: 0x1100006,
    Key_ToggleCallHangup: 0x1100007,
    Key_VoiceDial: 0x1100008,
    Key_LastNumberRedial: 0x1100009,
    Key_Camera: 0x1100020,
    Key_CameraFocus: 0x1100021,
    Key_unknown: 0x1ffffff
};

var StandardPixmap = {
    TitleBarMenuButton: 0,
    TitleBarMinButton: 1,
    TitleBarMaxButton: 2,
    TitleBarCloseButton: 3,
    TitleBarNormalButton: 4,
    TitleBarShadeButton: 5,
    TitleBarUnshadeButton: 6,
    TitleBarContextHelpButton: 7,
    DockWidgetCloseButton: 8,
    MessageBoxInformation: 9,
    MessageBoxWarning: 10,
    MessageBoxCritical: 11,
    MessageBoxQuestion: 12,
    DesktopIcon: 13,
    TrashIcon: 14,
    ComputerIcon: 15,
    DriveFDIcon: 16,
    DriveHDIcon: 17,
    DriveCDIcon: 18,
    DriveDVDIcon: 19,
    DriveNetIcon: 20,
    DirOpenIcon: 21,
    DirClosedIcon: 22,
    DirLinkIcon: 23,
    DirLinkOpenIcon: 24,
    FileIcon: 25,
    FileLinkIcon: 26,
    ToolBarHorizontalExtensionButton: 27,
    ToolBarVerticalExtensionButton: 28,
    FileDialogStart: 29,
    FileDialogEnd: 30,
    FileDialogToParent: 31,
    FileDialogNewFolder: 32,
    FileDialogDetailedView: 33,
    FileDialogInfoView: 34,
    FileDialogContentsView: 35,
    FileDialogListView: 36,
    FileDialogBack: 37,
    DirIcon: 38,
    DialogOkButton: 39,
    DialogCancelButton: 40,
    DialogHelpButton: 41,
    DialogOpenButton: 42,
    DialogSaveButton: 43,
    DialogCloseButton: 44,
    DialogApplyButton: 45,
    DialogResetButton: 46,
    DialogDiscardButton: 47,
    DialogYesButton: 48,
    DialogNoButton: 49,
    ArrowUp: 50,
    ArrowDown: 51,
    ArrowLeft: 52,
    ArrowRight: 53,
    ArrowBack: 54,
    ArrowForward: 55,
    DirHomeIcon: 56,
    CommandLink: 57,
    VistaShield: 58,
    BrowserReload: 59,
    BrowserStop: 60,
    MediaPlay: 61,
    MediaStop: 62,
    MediaPause: 63,
    MediaSkipForward: 64,
    MediaSkipBackward: 65,
    MediaSeekForward: 66,
    MediaSeekBackward: 67,
    MediaVolume: 68,
    MediaVolumeMuted: 69,
    LineEditClearButton: 70,
    DialogYesToAllButton: 71,
    DialogNoToAllButton: 72,
    DialogSaveAllButton: 73,
    DialogAbortButton: 74,
    DialogRetryButton: 75,
    DialogIgnoreButton: 76,
    RestoreDefaultsButton: 77,
    CustomBase: -268435456
};

var FontWeight = {
    Thin: 0,
    ExtraLight: 12,
    Light: 25,
    Normal: 50,
    Medium: 57,
    DemiBold: 63,
    Bold: 75,
    ExtraBold: 81,
    Black: 87
};

var QEvent = {
    None: 0,
    Timer: 1,
    MouseButtonPress: 2,
    MouseButtonRelease: 3,
    MouseButtonDblClick: 4,
    MouseMove: 5,
    KeyPress: 6,
    KeyRelease: 7,
    FocusIn: 8,
    FocusOut: 9,
    FocusAboutToChange: 23,
    Enter: 10,
    Leave: 11,
    Paint: 12,
    Move: 13,
    Resize: 14,
    Create: 15,
    Destroy: 16,
    Show: 17,
    Hide: 18,
    Close: 19,
    Quit: 20,
    ParentChange: 21,
    ParentAboutToChange: 131,
    ThreadChange: 22,
    WindowActivate: 24,
    WindowDeactivate: 25,
    ShowToParent: 26,
    HideToParent: 27,
    Wheel: 31,
    WindowTitleChange: 33,
    WindowIconChange: 34,
    ApplicationWindowIconChange: 35,
    ApplicationFontChange: 36,
    ApplicationLayoutDirectionChange: 37,
    ApplicationPaletteChange: 38,
    PaletteChange: 39,
    Clipboard: 40,
    Speech: 42,
    MetaCall: 43,
    SockAct: 50,
    WinEventAct: 132,
    DeferredDelete: 52,
    DragEnter: 60,
    DragMove: 61,
    DragLeave: 62,
    Drop: 63,
    DragResponse: 64,
    ChildAdded: 68,
    ChildPolished: 69,
    ChildRemoved: 71,
    ShowWindowRequest: 73,
    PolishRequest: 74,
    Polish: 75,
    LayoutRequest: 76,
    UpdateRequest: 77,
    UpdateLater: 78,
    EmbeddingControl: 79,
    ActivateControl: 80,
    DeactivateControl: 81,
    ContextMenu: 82,
    InputMethod: 83,
    TabletMove: 87,
    LocaleChange: 88,
    LanguageChange: 89,
    LayoutDirectionChange: 90,
    Style: 91,
    TabletPress: 92,
    TabletRelease: 93,
    OkRequest: 94,
    HelpRequest: 95,
    IconDrag: 96,
    FontChange: 97,
    EnabledChange: 98,
    ActivationChange: 99,
    StyleChange: 100,
    IconTextChange: 101,
    ModifiedChange: 102,
    MouseTrackingChange: 109,
    WindowBlocked: 103,
    WindowUnblocked: 104,
    WindowStateChange: 105,
    ReadOnlyChange: 106,
    ToolTip: 110,
    WhatsThis: 111,
    StatusTip: 112,
    ActionChanged: 113,
    ActionAdded: 114,
    ActionRemoved: 115,
    FileOpen: 116,
    Shortcut: 117,
    ShortcutOverride: 51,
    WhatsThisClicked: 118,
    ToolBarChange: 120,
    ApplicationActivate: 121,
    ApplicationActivated: 121,
    ApplicationDeactivate: 122,
    ApplicationDeactivated: 122,
    QueryWhatsThis: 123,
    EnterWhatsThisMode: 124,
    LeaveWhatsThisMode: 125,
    ZOrderChange: 126,
    HoverEnter: 127,
    HoverLeave: 128,
    HoverMove: 129,
    AcceptDropsChange: 152,
    ZeroTimerEvent: 154,
    GraphicsSceneMouseMove: 155,
    GraphicsSceneMousePress: 156,
    GraphicsSceneMouseRelease: 157,
    GraphicsSceneMouseDoubleClick: 158,
    GraphicsSceneContextMenu: 159,
    GraphicsSceneHoverEnter: 160,
    GraphicsSceneHoverMove: 161,
    GraphicsSceneHoverLeave: 162,
    GraphicsSceneHelp: 163,
    GraphicsSceneDragEnter: 164,
    GraphicsSceneDragMove: 165,
    GraphicsSceneDragLeave: 166,
    GraphicsSceneDrop: 167,
    GraphicsSceneWheel: 168,
    KeyboardLayoutChange: 169,
    DynamicPropertyChange: 170,
    TabletEnterProximity: 171,
    TabletLeaveProximity: 172,
    NonClientAreaMouseMove: 173,
    NonClientAreaMouseButtonPress: 174,
    NonClientAreaMouseButtonRelease: 175,
    NonClientAreaMouseButtonDblClick: 176,
    MacSizeChange: 177,
    ContentsRectChange: 178,
    MacGLWindowChange: 179,
    FutureCallOut: 180,
    GraphicsSceneResize: 181,
    GraphicsSceneMove: 182,
    CursorChange: 183,
    ToolTipChange: 184,
    NetworkReplyUpdated: 185,
    GrabMouse: 186,
    UngrabMouse: 187,
    GrabKeyboard: 188,
    UngrabKeyboard: 189,
    MacGLClearDrawable: 191,
    StateMachineSignal: 192,
    StateMachineWrapped: 193,
    TouchBegin: 194,
    TouchUpdate: 195,
    TouchEnd: 196,
    NativeGesture: 197,
    RequestSoftwareInputPanel: 199,
    CloseSoftwareInputPanel: 200,
    WinIdChange: 203,
    Gesture: 198,
    GestureOverride: 202,
    ScrollPrepare: 204,
    Scroll: 205,
    Expose: 206,
    InputMethodQuery: 207,
    OrientationChange: 208,
    TouchCancel: 209,
    ThemeChange: 210,
    SockClose: 211,
    PlatformPanel: 212,
    StyleAnimationUpdate: 213,
    ApplicationStateChange: 214,
    WindowChangeInternal: 215,
    ScreenChangeInternal: 216,
    PlatformSurface: 217,
    Pointer: 218,
    TabletTrackingChange: 219,
    User: 1000,
    MaxUser: 0xffff
};

var ColorRole = {
    WindowText: 0,
    Button: 1,
    Light: 2,
    Midlight: 3,
    Dark: 4,
    Mid: 5,
    Text: 6,
    BrightText: 7,
    ButtonText: 8,
    Base: 9,
    Window: 10,
    Shadow: 11,
    Highlight: 12,
    HighlightedText: 13,
    Link: 14,
    LinkVisited: 15,
    AlternateBase: 16,
    NoRole: 17,
    ToolTipBase: 18,
    ToolTipText: 19,
    PlaceholderText: 20,
    NColorRoles: 21,
    Foreground: 0,
    Background: 10
};

var ResizeMode = {
    Interactive: 0,
    Stretch: 1,
    Fixed: 2,
    ResizeToContents: 3,
    Custom: 2
};

var StandardLocation = {
    Desktop: 0,
    Documents: 1,
    Fonts: 2,
    Applications: 3,
    Music: 4,
    Movies: 5,
    Pictures: 6,
    Temp: 7,
    Home: 8,
    Data: 9,
    Cache: 10,
    GenericData: 11,
    Runtime: 12,
    Config: 13,
    Download: 14,
    GenericCache: 15,
    GenericConfig: 16,
    AppData: 17,
    AppConfig: 18
};

var StandardKey = {
    UnknownKey: -0,
    HelpContents: -1,
    WhatsThis: -2,
    Open: -3,
    Close: -4,
    Save: -5,
    New: -6,
    Delete: -7,
    Cut: -8,
    Copy: -9,
    Paste: -10,
    Undo: -11,
    Redo: -12,
    Back: -13,
    Forward: -14,
    Refresh: -15,
    ZoomIn: -16,
    ZoomOut: -17,
    Print: -18,
    AddTab: -19,
    NextChild: -20,
    PreviousChild: -21,
    Find: -22,
    FindNext: -23,
    FindPrevious: -24,
    Replace: -25,
    SelectAll: -26,
    Bold: -27,
    Italic: -28,
    Underline: -29,
    MoveToNextChar: -30,
    MoveToPreviousChar: -31,
    MoveToNextWord: -32,
    MoveToPreviousWord: -33,
    MoveToNextLine: -34,
    MoveToPreviousLine: -35,
    MoveToNextPage: -36,
    MoveToPreviousPage: -37,
    MoveToStartOfLine: -38,
    MoveToEndOfLine: -39,
    MoveToStartOfBlock: -40,
    MoveToEndOfBlock: -41,
    MoveToStartOfDocument: -42,
    MoveToEndOfDocument: -43,
    SelectNextChar: -44,
    SelectPreviousChar: -45,
    SelectNextWord: -46,
    SelectPreviousWord: -47,
    SelectNextLine: -48,
    SelectPreviousLine: -49,
    SelectNextPage: -50,
    SelectPreviousPage: -51,
    SelectStartOfLine: -52,
    SelectEndOfLine: -53,
    SelectStartOfBlock: -54,
    SelectEndOfBlock: -55,
    SelectStartOfDocument: -56,
    SelectEndOfDocument: -57,
    DeleteStartOfWord: -58,
    DeleteEndOfWord: -59,
    DeleteEndOfLine: -60,
    InsertParagraphSeparator: -61,
    InsertLineSeparator: -62,
    SaveAs: -63,
    Preferences: -64,
    Quit: -65,
    FullScreen: -66,
    Deselect: -67,
    DeleteCompleteLine: -68,
    Backspace: -69,
    Cance: -70
};

var FilePath = {
    Desktop: 0,
    Download: 1,
    Documents: 2,
    Music: 3,
    Movies: 4,
    Pictures: 5,
    Temp: 6
};

var Result = {
    YES: 0,
    NO: 1,
    CONFIRM: 0,
    CANCEL: 1,
    EXTRA: 2
};

// Extensions of built-in types. Defined as non-enumerable, so that a
// for...in loop over an array or a string sees its own elements only.
(function () {
    function extend(type, name, fn) {
        Object.defineProperty(type.prototype, name, {
            value: fn, writable: true, configurable: true, enumerable: false
        });
    }

    extend(String, "replaceAll", function (oldText, newText) {
        return this.split(oldText).join(newText);
    });
    extend(String, "has", function (str) {
        return this.indexOf(str) >= 0;
    });
    var digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_-";
    extend(String, "hash", function () {
        var h = 5381;
        for (var i = this.length - 1; i >= 0; i--)
            h += (h << 5) + this.charCodeAt(i);
        var v = (h | 0) & 0x7FFFFFFF;
        var text = "";
        do {
            text += digits.charAt(v & 63);
            v = v >>> 6;
        } while (v > 0);
        return this.length + "@" + text;
    });

    extend(Array, "removeIndex", function (i) {
        this.splice(i, 1);
    });
    extend(Array, "last", function () {
        return this[this.length - 1];
    });
    extend(Array, "removeValue", function (v) {
        var i = this.indexOf(v);
        if (i >= 0)
            this.splice(i, 1);
    });
    extend(Array, "move", function (from, to) {
        this.splice(to, 0, this.splice(from, 1)[0]);
    });
    extend(Array, "has", function (v) {
        return v !== undefined && this.indexOf(v) >= 0;
    });
    extend(Array, "append", function (v) {
        this.push(v);
        return this;
    });
    extend(Array, "prepend", function (v) {
        this.unshift(v);
        return this;
    });

    function pad(n, width) {
        var s = String(n);
        while (s.length < width)
            s = "0" + s;
        return s;
    }
    extend(Date, "format", function (fmt) {
        var hour = this.getHours();
        var fields = {
            "M+": this.getMonth() + 1,
            "d+": this.getDate(),
            "H+": hour,
            "h+": ((hour - 1) % 12) + 1,
            "m+": this.getMinutes(),
            "s+": this.getSeconds(),
            "q+": Math.floor((this.getMonth() + 3) / 3)
        };
        var year = /(y+)/.exec(fmt);
        if (year) {
            var y = String(this.getFullYear());
            fmt = fmt.replace(year[1], y.substr(Math.max(0, y.length - year[1].length)));
        }
        for (var k in fields) {
            var run = new RegExp("(" + k + ")").exec(fmt);
            if (run)
                fmt = fmt.replace(run[1], run[1].length == 1 ? String(fields[k]) : pad(fields[k], 2));
        }
        var ms = /(S+)/.exec(fmt);
        if (ms)
            fmt = fmt.replace(ms[1], pad(this.getMilliseconds(), 3).substr(0, ms[1].length));
        return fmt;
    });
})();

function formatNum(num, len, fill) {
    var s = String(num);
    var f = fill === undefined ? "0" : String(fill);
    while (f.length > 0 && s.length < len)
        s = f + s;
    return s;
}

function getTime() {
    return new Date().getTime();
}

// The program's translation of name, else the tool's own table RES for the
// user's locale, language or English.
function getRes(name) {
    var text = ViewHelper.getAppRes(name);
    if (text !== name || typeof RES === "undefined" || !RES)
        return text;
    var table = RES[Native.langName];
    if (table === undefined)
        table = RES[Native.langBase];
    if (table === undefined)
        table = RES["en"];
    if (table === undefined || table[name] === undefined)
        return name;
    return table[name];
}

// Whether the text of an input changed since the last call for it.
function inputHashChange(input) {
    if (!input || typeof input.property !== "function" || typeof input.setProperty !== "function")
        return true;
    var text = typeof input.text === "function" ? input.text() : input.text;
    var hash = String(text === undefined || text === null ? "" : text).hash();
    if (input.property("hash") === hash)
        return false;
    input.setProperty("hash", hash);
    return true;
}

// The tool's configuration as an object; syncConfig() saves it.
(function () {
    var text = Native.config;
    var config = {};
    try {
        var parsed = JSON.parse(text);
        if (parsed && typeof parsed === "object")
            config = parsed;
    } catch (e) {
        console.warn("base.js@@@configuration is no JSON object: " + e);
    }
    Native.config = config;
})();

Native.optConfig = function (key, defaultValue) {
    var value = Native.config[key];
    return value === undefined ? defaultValue : value;
};

function syncConfig() {
    jsWindow.syncConfig(JSON.stringify(Native.config));
}

// UTF-8 bytes (an ArrayBuffer) as text.
function utf8Text(buffer) {
    var bytes = new Uint8Array(buffer);
    var out = "";
    for (var i = 0; i < bytes.length;) {
        var c = bytes[i++];
        var code = c;
        var extra = 0;
        if (c >= 0xF0) { code = c & 0x07; extra = 3; }
        else if (c >= 0xE0) { code = c & 0x0F; extra = 2; }
        else if (c >= 0xC0) { code = c & 0x1F; extra = 1; }
        else if (c >= 0x80) { code = 0xFFFD; }
        for (var k = 0; k < extra && i < bytes.length; k++)
            code = (code << 6) | (bytes[i++] & 0x3F);
        if (code > 0xFFFF) {
            code -= 0x10000;
            out += String.fromCharCode(0xD800 + (code >> 10), 0xDC00 + (code & 0x3FF));
        } else {
            out += String.fromCharCode(code);
        }
    }
    return out;
}

// One HTTP request: config.url, method, data, header, timeout, type ("json"
// parses the body), and the callbacks success, error and finish.
Native.request = function (config) {
    var net = ViewHelper.getNetHelper(jsWindow);
    net.setUrl(config.url);
    var method = String(config.method || "").toLowerCase();
    var methods = { "get": 0, "post": 1, "put": 2 };
    if (methods[method] !== undefined)
        net.setMethod(methods[method]);
    function joined(value) {
        return Array.isArray(value) ? value.join(",") : String(value);
    }
    var key;
    if (config.data) {
        for (key in config.data) {
            if (config.data[key])
                net.appendData(key, joined(config.data[key]));
        }
    }
    if (config.header) {
        for (key in config.header) {
            if (config.header[key])
                net.setHeader(key, joined(config.header[key]));
        }
    }
    net.setTimeOut(config.timeout ? config.timeout : 15000);
    net.finished.connect(function (code) {
        if (code == 0) {
            var body = utf8Text(net.readAll());
            var ok = true;
            if (config.type == "json") {
                try {
                    body = JSON.parse(body);
                } catch (e) {
                    ok = false;
                    if (config.error)
                        config.error(String(e), net);
                }
            }
            if (ok && config.success)
                config.success(body, net);
        } else if (config.error) {
            config.error(net.errorString(), net);
        }
        if (config.finish)
            config.finish(code);
    });
    net.request();
    return net;
};

function onViewClick(view, handler) {
    if (view.clicked) {
        view.clicked.connect(handler);
    } else {
        view.setAcceptMouseRelease(true);
        view.mouseReleased.connect(handler);
    }
}

function setAcceptFile(view, callback) {
    view.setAcceptDrop(true);
    view.dropped.connect(function (e) {
        var urls = e.urls();
        if (urls.length > 0)
            callback(ViewHelper.getPath(urls[urls.length - 1]));
    });
}

function setAcceptFiles(view, callback) {
    view.setAcceptDrop(true);
    view.dropped.connect(function (e) {
        var urls = e.urls();
        if (urls.length > 0)
            callback(urls);
    });
}

function setSelectImageFile(view, callback) {
    onViewClick(view, function () {
        var path = ViewHelper.getSelectFileName(getRes("Select Image"), "", getRes("format_image_load"));
        if (path)
            callback(path);
    });
}

function setSelectFile(view, callback) {
    onViewClick(view, function () {
        var path = ViewHelper.getSelectFileName();
        if (path)
            callback(path);
    });
}

console.log("base.js@@@run base.js");
