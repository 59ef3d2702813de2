; The Windows installer of Pivrel, made by makensis from the Windows build:
;   makensis -DVERSION=1.3.1 -DSTAGE=<folder with the program files> -DOUTFILE=<setup.exe> pivrel.nsi
; Installs for the current user (no administrator rights), adds a Start-menu
; entry and an uninstaller; the uninstaller removes the settings from the
; registry only when the user asks for it.
; A 64-bit installer for the 64-bit program (and Wine without its 32-bit part).
Target amd64-unicode
!include "FileFunc.nsh"
SetCompressor /SOLID lzma
RequestExecutionLevel user

Name "Pivrel ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Pivrel"
InstallDirRegKey HKCU "Software\Microsoft\Windows\CurrentVersion\Uninstall\Pivrel" "InstallLocation"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Pivrel"
!define SETTINGS_KEY "Software\Zeq Software\Pivrel"

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Section "Pivrel"
  SetShellVarContext current
  SetOutPath "$INSTDIR"
  File "${STAGE}\pivrel.exe"
  File "${STAGE}\mikestart.wav"
  File "${STAGE}\mikestop.wav"
  File "${STAGE}\README.txt"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateDirectory "$SMPROGRAMS\Pivrel"
  CreateShortcut "$SMPROGRAMS\Pivrel\Pivrel.lnk" "$INSTDIR\pivrel.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "Pivrel"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "Zeq Software"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\pivrel.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; /REMOVESETTINGS on the command line answers the question for a silent run.
Section "Uninstall"
  SetShellVarContext current
  Delete "$SMPROGRAMS\Pivrel\Pivrel.lnk"
  RMDir "$SMPROGRAMS\Pivrel"
  Delete "$INSTDIR\pivrel.exe"
  Delete "$INSTDIR\mikestart.wav"
  Delete "$INSTDIR\mikestop.wav"
  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  ${un.GetParameters} $0
  ClearErrors
  ${un.GetOptions} $0 "/REMOVESETTINGS" $1
  IfErrors 0 remove_settings
  MessageBox MB_YESNO|MB_ICONQUESTION "Also remove your Pivrel settings (the bound button and key)?" /SD IDNO IDYES remove_settings
  Goto done
  remove_settings:
    DeleteRegKey HKCU "${SETTINGS_KEY}"
    DeleteRegKey /ifempty HKCU "Software\Zeq Software"
  done:
SectionEnd
