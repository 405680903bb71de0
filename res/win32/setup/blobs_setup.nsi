; The Windows setup program of Qoravex Blobs, built by makensis from the Windows build
; (cmake/windows_setup.cmake), which defines:
;   VERSION   the product's version (major.minor.patch)
;   PROGRAM   Blobs.scr        ARCHIVE   DRVResource.dat
;   LICENCE   the licence, with Windows line ends
;   ICON      the program's icon, also the setup's and the uninstaller's
;   OUTFILE   the setup program to write
;
; What it installs:
;   %ProgramFiles%\Qoravex Blobs\   Blobs.scr, DRVResource.dat, LICENSE.txt, Uninstall.exe
;   the system folder (System32)     Blobs.scr and DRVResource.dat: Screen Saver Settings lists
;                                    the .scr files of that folder, and the program reads its
;                                    archive from its own folder (docs/windows-install.md)
;   the Start menu (all users)       "Qoravex Blobs Settings": the system folder's copy with /c
;   Add/Remove Programs              the uninstaller's key
;   optionally, for the installing user, the current screen saver (SCRNSAVE.EXE)
;
; Command line: /S silent; /CURRENT also makes it the current screen saver when silent (the
; check box of the components page does it otherwise); /D=folder the installation folder.
; The uninstaller: /S silent; /REMOVESETTINGS also removes the user's settings file (the
; check box of its components page does it otherwise).

Unicode true
; The program is 64-bit only: so is its setup, which then sees the real System32 and the
; 64-bit Program Files and registry without redirection.
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin
ManifestDPIAware true

!include MUI2.nsh
!include FileFunc.nsh
!include LogicLib.nsh
!include Sections.nsh

!define PRODUCT "Qoravex Blobs"
!define PUBLISHER "Qoravex"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\QoravexBlobs"
!define DESKTOP_KEY "Control Panel\Desktop"
!define SAVER_VALUE "SCRNSAVE.EXE"
!define SETTINGS_FILE "Blobs.scr.settings"
!define LOG_FILE "log_output.txt"
!define SETTINGS_SHORTCUT "Qoravex Blobs Settings"
; Where the program keeps its files when its own folder cannot be written.
!define USER_FOLDER "$LOCALAPPDATA\Qoravex Blobs"
!define SPI_SETSCREENSAVEACTIVE 17
!define SPIF_UPDATE_AND_SEND 3

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${PRODUCT}"
; A second installation goes where the first one is.
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "${PRODUCT} ${VERSION}"

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=1033 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1033 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1033 "FileDescription" "${PRODUCT} setup"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "Copyright (c) 2026 ${PUBLISHER}"

!define MUI_ABORTWARNING
!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_COMPONENTSPAGE_NODESC
!insertmacro MUI_PAGE_LICENSE "${LICENCE}"
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
; The finish page offers Screen Saver Settings, where the saver is now listed.
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_TEXT "Open Screen Saver Settings"
!define MUI_FINISHPAGE_RUN_FUNCTION OpenScreenSaverSettings
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_COMPONENTS
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "English"

; ---------------------------------------------------------------------------------------------
; A saver that runs holds its file: Windows neither replaces nor deletes it, and going on would
; leave an old program beside a new archive, or a program without its archive. Both copies are
; checked before anything changes; the user may end the saver and retry, or stop here.
!macro DefineStopWhileRunning prefix
  Function ${prefix}StopWhileRunning
    Exch $R0  ; the file
    Push $0
    Push $1
    ${Do}
      ; Opening for writing with no sharing fails with ERROR_SHARING_VIOLATION (32) while
      ; the program runs; a missing file, or any other reason, is not a running saver.
      System::Call 'kernel32::CreateFileW(t R0, i 0x40000000, i 0, p 0, i 3, i 0x80, p 0) \
                    p .r0 ?e'
      Pop $1
      ${If} $0 P<> -1
        System::Call 'kernel32::CloseHandle(p r0)'
        ${Break}
      ${ElseIf} $1 != 32
        ${Break}
      ${EndIf}
      ${If} ${Cmd} `MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "${PRODUCT} is running \
          ($R0). End it (a key or a move of the mouse ends the screen saver; close its \
          settings dialog), then click Retry." /SD IDCANCEL IDRETRY`
        ${Continue}
      ${EndIf}
      SetErrorLevel 2
      Abort
    ${Loop}
    Pop $1
    Pop $0
    Pop $R0
  FunctionEnd
!macroend
!insertmacro DefineStopWhileRunning ""
!insertmacro DefineStopWhileRunning "un."

!macro StopWhileRunning prefix file
  Push "${file}"
  Call ${prefix}StopWhileRunning
!macroend

; ---------------------------------------------------------------------------------------------
; Installing

Var CreatedFolder

; The outermost of $INSTDIR and its parents that does not exist yet, or "" (into $CreatedFolder).
Function FindFolderToCreate
  StrCpy $CreatedFolder ""
  StrCpy $0 "$INSTDIR"
  ${Do}
    ${If} ${FileExists} "$0\*.*"
      ${Break}
    ${EndIf}
    StrCpy $CreatedFolder $0
    ${GetParent} $0 $1
    ${If} $1 == ""
    ${OrIf} $1 == $0
      ${Break}
    ${EndIf}
    StrCpy $0 $1
  ${Loop}
FunctionEnd

Section "${PRODUCT} (required)" SecProgram
  SectionIn RO
  Call FindFolderToCreate
  !insertmacro StopWhileRunning "" "$SYSDIR\Blobs.scr"
  !insertmacro StopWhileRunning "" "$INSTDIR\Blobs.scr"
  SetOverwrite on
  SetOutPath "$INSTDIR"
  File "/oname=Blobs.scr" "${PROGRAM}"
  File "/oname=DRVResource.dat" "${ARCHIVE}"
  File "/oname=LICENSE.txt" "${LICENCE}"
  ; The copy that Screen Saver Settings lists, with the archive it reads beside it.
  SetOutPath "$SYSDIR"
  File "/oname=Blobs.scr" "${PROGRAM}"
  File "/oname=DRVResource.dat" "${ARCHIVE}"
  SetOutPath "$INSTDIR"

  WriteUninstaller "$INSTDIR\Uninstall.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\Blobs.scr,0"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  ; Both copies: the installation folder's and the system folder's.
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  ${GetSize} "$SYSDIR" "/M=Blobs.scr /S=0K /G=0" $3 $1 $2
  IntOp $0 $0 + $3
  ${GetSize} "$SYSDIR" "/M=DRVResource.dat /S=0K /G=0" $3 $1 $2
  IntOp $0 $0 + $3
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
  ; The outermost folder this setup made for the installation, which the uninstaller removes
  ; when it is empty (a /D= folder whose parents did not exist either).
  ${If} $CreatedFolder != ""
    WriteRegStr HKLM "${UNINSTALL_KEY}" "CreatedFolder" "$CreatedFolder"
  ${EndIf}

  ; The settings of the copy that Screen Saver Settings runs, from the Start menu.
  SetShellVarContext all
  CreateShortCut "$SMPROGRAMS\${SETTINGS_SHORTCUT}.lnk" "$SYSDIR\Blobs.scr" "/c" \
    "$SYSDIR\Blobs.scr" 0 SW_SHOWNORMAL "" "Pictures, colours, speed and size of ${PRODUCT}"
  SetShellVarContext current
SectionEnd

Section "Make it my screen saver" SecCurrent
  WriteRegStr HKCU "${DESKTOP_KEY}" "${SAVER_VALUE}" "$SYSDIR\Blobs.scr"
  ; Switches the screen saver on and tells running programs, as Screen Saver Settings does.
  System::Call 'user32::SystemParametersInfoW(i ${SPI_SETSCREENSAVEACTIVE}, i 1, p 0, \
                i ${SPIF_UPDATE_AND_SEND})'
SectionEnd

; One setup at a time: two at once would write the same files and keys.
!macro OneAtATime name
  System::Call 'kernel32::CreateMutexW(p 0, i 0, t "${name}") p .r0 ?e'
  Pop $1
  ${If} $1 == 183  ; ERROR_ALREADY_EXISTS
    MessageBox MB_OK|MB_ICONSTOP "${PRODUCT} is being installed or removed already." /SD IDOK
    SetErrorLevel 2
    Quit
  ${EndIf}
!macroend

Function OpenScreenSaverSettings
  Exec '"$SYSDIR\control.exe" desk.cpl,,@screensaver'
FunctionEnd

Function .onInit
  !insertmacro OneAtATime "QoravexBlobsSetup"
  ; Silent: the current screen saver changes only when the command line asks for it.
  ${If} ${Silent}
    ${GetParameters} $R0
    ClearErrors
    ${GetOptions} $R0 "/CURRENT" $R1
    ${If} ${Errors}
      !insertmacro UnselectSection ${SecCurrent}
    ${EndIf}
  ${Else}
    ; An upgrade: the check box starts as the user has it now, ticked only when the current
    ; screen saver is this one.
    ReadRegStr $R0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
    ${If} $R0 != ""
      ReadRegStr $R1 HKCU "${DESKTOP_KEY}" "${SAVER_VALUE}"
      System::Call 'kernel32::GetLongPathNameW(t R1, t .R2, i ${NSIS_MAX_STRLEN}) i .R3'
      ${If} $R3 == 0
        StrCpy $R2 $R1
      ${EndIf}
      ${If} $R2 != "$SYSDIR\Blobs.scr"
      ${AndIf} $R2 != "$R0\Blobs.scr"
        !insertmacro UnselectSection ${SecCurrent}
      ${EndIf}
    ${EndIf}
  ${EndIf}
FunctionEnd

; ---------------------------------------------------------------------------------------------
; Removing: only the files and keys named here, never a whole folder's contents (the folder
; may have been chosen by the user and hold other files).

; Deletes the program's log and the left-overs of an interrupted settings save in FOLDER.
!macro RemoveRunFiles folder
  Delete "${folder}\${LOG_FILE}"
  Delete "${folder}\${SETTINGS_FILE}.*.tmp"
!macroend

Section "un.${PRODUCT} (required)" UnSecProgram
  SectionIn RO
  !insertmacro StopWhileRunning "un." "$SYSDIR\Blobs.scr"
  !insertmacro StopWhileRunning "un." "$INSTDIR\Blobs.scr"
  ; The current screen saver, when it is this one, goes back to none.
  ReadRegStr $0 HKCU "${DESKTOP_KEY}" "${SAVER_VALUE}"
  ${If} $0 != ""
    System::Call 'kernel32::GetLongPathNameW(t r0, t .r1, i ${NSIS_MAX_STRLEN}) i .r2'
    ${If} $2 == 0
      StrCpy $1 $0
    ${EndIf}
    ${If} $1 == "$SYSDIR\Blobs.scr"
    ${OrIf} $1 == "$INSTDIR\Blobs.scr"
      DeleteRegValue HKCU "${DESKTOP_KEY}" "${SAVER_VALUE}"
      System::Call 'user32::SystemParametersInfoW(i ${SPI_SETSCREENSAVEACTIVE}, i 0, p 0, \
                    i ${SPIF_UPDATE_AND_SEND})'
    ${EndIf}
  ${EndIf}

  ; The system folder's copy; a log there is this copy's (it writes beside itself when it can).
  ${If} ${FileExists} "$SYSDIR\Blobs.scr"
    !insertmacro RemoveRunFiles "$SYSDIR"
  ${EndIf}
  Delete "$SYSDIR\Blobs.scr"
  Delete "$SYSDIR\DRVResource.dat"

  Delete "$INSTDIR\Blobs.scr"
  Delete "$INSTDIR\DRVResource.dat"
  Delete "$INSTDIR\LICENSE.txt"
  Delete "$INSTDIR\Uninstall.exe"
  !insertmacro RemoveRunFiles "$INSTDIR"
  !insertmacro RemoveRunFiles "${USER_FOLDER}"

  SetShellVarContext all
  Delete "$SMPROGRAMS\${SETTINGS_SHORTCUT}.lnk"
  SetShellVarContext current
  ReadRegStr $CreatedFolder HKLM "${UNINSTALL_KEY}" "CreatedFolder"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd

Section /o "un.My settings (the pictures, colours, speed and size)" UnSecSettings
  Delete "$SYSDIR\${SETTINGS_FILE}"
  Delete "$INSTDIR\${SETTINGS_FILE}"
  Delete "${USER_FOLDER}\${SETTINGS_FILE}"
SectionEnd

; Last: the folders go when nothing is left in them.
Section "-un.Folders"
  RMDir "${USER_FOLDER}"
  RMDir "$INSTDIR"
  ; The parents that the setup made for a folder of the user's choice, while they are empty.
  ${If} $CreatedFolder != ""
    StrCpy $0 "$INSTDIR"
    ${Do}
      ${GetParent} $0 $1
      ${If} $0 == $CreatedFolder
      ${OrIf} $1 == ""
      ${OrIf} $1 == $0
        ${Break}
      ${EndIf}
      StrCpy $0 $1
      RMDir $0
    ${Loop}
  ${EndIf}
SectionEnd

Function un.onInit
  !insertmacro OneAtATime "QoravexBlobsSetup"
  ${GetParameters} $R0
  ClearErrors
  ${GetOptions} $R0 "/REMOVESETTINGS" $R1
  ${IfNot} ${Errors}
    !insertmacro SelectSection ${UnSecSettings}
  ${EndIf}
FunctionEnd
