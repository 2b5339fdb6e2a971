; The Windows installer: brixo.exe and SDL2.dll in one folder, a Start menu
; entry with the program's icon, .PAC, .FME and .PAL files opened by
; brixo.exe, and the folder on the system PATH so that the converters
; (brixo export, import, palette) run from a command prompt. The uninstaller
; removes exactly what was put there; files the user made are never touched.
;
; makensis -DVERSION=X -DBUILD=DIR -DOUT=FILE brixo.nsi
Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin

!include "LogicLib.nsh"
!include "WinMessages.nsh"
!include "x64.nsh"

Name "Brixo ${VERSION}"
OutFile "${OUT}"
InstallDir "$PROGRAMFILES64\Brixo"
InstallDirRegKey HKLM "Software\Brixo" "InstallDir"
Icon "${BUILD}\brixo.ico"
UninstallIcon "${BUILD}\brixo.ico"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Brixo"
!define ENVIRONMENT_KEY "SYSTEM\CurrentControlSet\Control\Session Manager\Environment"

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

; The file type !TYPE (Brixo.Pack, ...) for extension .EXT; the type the
; extension had before is kept beside it, for the uninstaller to put back.
!macro Associate EXT TYPE DESCRIPTION
  ReadRegStr $0 HKCR ".${EXT}" ""
  ${If} $0 != ""
  ${AndIf} $0 != "${TYPE}"
    WriteRegStr HKCR ".${EXT}" "Brixo.Before" "$0"
  ${EndIf}
  WriteRegStr HKCR ".${EXT}" "" "${TYPE}"
  WriteRegStr HKCR "${TYPE}" "" "${DESCRIPTION}"
  WriteRegStr HKCR "${TYPE}\DefaultIcon" "" "$INSTDIR\brixo.exe,0"
  WriteRegStr HKCR "${TYPE}\shell\open\command" "" '"$INSTDIR\brixo.exe" "%1"'
!macroend

; Removes the file type, and the extension's link to it while it is still
; ours: the type it had before comes back, or the extension goes with it.
!macro Dissociate EXT TYPE
  ReadRegStr $0 HKCR ".${EXT}" ""
  ReadRegStr $1 HKCR ".${EXT}" "Brixo.Before"
  DeleteRegValue HKCR ".${EXT}" "Brixo.Before"
  ${If} $0 == "${TYPE}"
    ${If} $1 != ""
      WriteRegStr HKCR ".${EXT}" "" "$1"
    ${Else}
      DeleteRegKey HKCR ".${EXT}"
    ${EndIf}
  ${EndIf}
  DeleteRegKey HKCR "${TYPE}"
!macroend

Section "Brixo"
  SetRegView 64
  SetOutPath "$INSTDIR"
  File "${BUILD}\brixo.exe"
  File "${BUILD}\SDL2.dll"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  SetShellVarContext all
  CreateShortcut "$SMPROGRAMS\Brixo.lnk" "$INSTDIR\brixo.exe" "" "$INSTDIR\brixo.exe" 0

  !insertmacro Associate "pac" "Brixo.Pack" "Brixo sprite pack"
  !insertmacro Associate "fme" "Brixo.Frame" "Brixo sprite frame"
  !insertmacro Associate "pal" "Brixo.Palette" "Brixo palette"

  ; The folder joins the system PATH, once.
  ReadRegStr $0 HKLM "${ENVIRONMENT_KEY}" "Path"
  Push "$0"
  Push "$INSTDIR"
  Call PathWithout
  Pop $1
  ${If} $1 == ""
    WriteRegExpandStr HKLM "${ENVIRONMENT_KEY}" "Path" "$INSTDIR"
  ${Else}
    WriteRegExpandStr HKLM "${ENVIRONMENT_KEY}" "Path" "$1;$INSTDIR"
  ${EndIf}
  SendMessage ${HWND_BROADCAST} ${WM_SETTINGCHANGE} 0 "STR:Environment" /TIMEOUT=500

  WriteRegStr HKLM "Software\Brixo" "InstallDir" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Brixo"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\brixo.exe,0"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  SetRegView 64
  Delete "$INSTDIR\brixo.exe"
  Delete "$INSTDIR\SDL2.dll"
  Delete "$INSTDIR\uninstall.exe"
  ; Only when empty: a file the user kept there stays, with its folder.
  RMDir "$INSTDIR"

  SetShellVarContext all
  Delete "$SMPROGRAMS\Brixo.lnk"

  !insertmacro Dissociate "pac" "Brixo.Pack"
  !insertmacro Dissociate "fme" "Brixo.Frame"
  !insertmacro Dissociate "pal" "Brixo.Palette"

  ReadRegStr $0 HKLM "${ENVIRONMENT_KEY}" "Path"
  Push "$0"
  Push "$INSTDIR"
  Call un.PathWithout
  Pop $1
  WriteRegExpandStr HKLM "${ENVIRONMENT_KEY}" "Path" "$1"
  SendMessage ${HWND_BROADCAST} ${WM_SETTINGCHANGE} 0 "STR:Environment" /TIMEOUT=500

  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  DeleteRegKey HKLM "Software\Brixo"
SectionEnd

; PATH (second from the top of the stack) without the entry DIR (the top),
; in any case, with its other entries in order.
!macro PathWithoutFunction PREFIX
Function ${PREFIX}PathWithout
  Exch $R0 ; DIR
  Exch
  Exch $R1 ; PATH
  Push $R2 ; the result
  Push $R3 ; the entry being read
  Push $R4 ; one character
  StrCpy $R2 ""
  StrCpy $R3 ""
  loop:
    StrCpy $R4 $R1 1
    StrCpy $R1 $R1 "" 1
    ${If} $R4 == ";"
    ${OrIf} $R4 == ""
      ${If} $R3 != ""
      ${AndIf} $R3 != $R0
      ${AndIf} $R3 != "$R0\"
        ${If} $R2 == ""
          StrCpy $R2 $R3
        ${Else}
          StrCpy $R2 "$R2;$R3"
        ${EndIf}
      ${EndIf}
      StrCpy $R3 ""
      ${If} $R4 == ""
        Goto done
      ${EndIf}
    ${Else}
      StrCpy $R3 "$R3$R4"
    ${EndIf}
    Goto loop
  done:
  StrCpy $R0 $R2
  Pop $R4
  Pop $R3
  Pop $R2
  Pop $R1
  Exch $R0
FunctionEnd
!macroend
!insertmacro PathWithoutFunction ""
!insertmacro PathWithoutFunction "un."
