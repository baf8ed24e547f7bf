; The Windows installer: the programs into Program Files, a Start-menu entry, the log file type, an
; uninstaller that takes away all it put there. The user's settings and logs are never touched.
; Made by windows/build.sh: makensis -DVERSION=… -DSTAGE=… -DICON=… -DOUTFILE=… installer.nsi
; A 64-bit installer for a 64-bit program: it runs where the program runs.
Target amd64-unicode
ManifestDPIAware true
RequestExecutionLevel admin
SetCompressor /SOLID lzma

!define APP "Ovrix Monitor"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\OvrixMonitor"
; The program's logs are .txt files: it is offered for them ("Open with", and a verb of its own
; in the context menu) without becoming what opens every .txt file.
!define LOG_TYPE "OvrixMonitor.Log"
!define TXT_VERB "Software\Classes\SystemFileAssociations\.txt\shell\OvrixMonitor"

Name "${APP} ${VERSION}"
OutFile "${OUTFILE}"
Icon "${ICON}"
UninstallIcon "${ICON}"
InstallDir "$PROGRAMFILES64\${APP}"
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "${APP} ${VERSION}"

!include "MUI2.nsh"
!include "x64.nsh"
!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Russian"

VIProductVersion "${VERSION}.0.0"
VIAddVersionKey /LANG=${LANG_RUSSIAN} "ProductName" "${APP}"
VIAddVersionKey /LANG=${LANG_RUSSIAN} "FileDescription" "${APP} — установка"
VIAddVersionKey /LANG=${LANG_RUSSIAN} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_RUSSIAN} "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_RUSSIAN} "CompanyName" "Ovrix"
VIAddVersionKey /LANG=${LANG_RUSSIAN} "LegalCopyright" "Ovrix"

Function .onInit
  ${IfNot} ${RunningX64}
    MessageBox MB_ICONSTOP "${APP} работает только в 64-разрядной Windows."
    Abort
  ${EndIf}
  SetRegView 64
FunctionEnd

Function un.onInit
  SetRegView 64
FunctionEnd

Section "Install"
  SetShellVarContext all
  SetOutPath "$INSTDIR"
  File /r "${STAGE}\*.*"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  CreateShortcut "$SMPROGRAMS\${APP}.lnk" "$INSTDIR\ovrix-monitor.exe" "" "$INSTDIR\ovrix-monitor.exe" 0

  WriteRegStr HKLM "Software\Classes\${LOG_TYPE}" "" "Лог Ovrix Monitor"
  WriteRegStr HKLM "Software\Classes\${LOG_TYPE}\DefaultIcon" "" "$INSTDIR\ovrix-monitor.exe,0"
  WriteRegStr HKLM "Software\Classes\${LOG_TYPE}\shell\open\command" "" '"$INSTDIR\ovrix-monitor.exe" "%1"'
  WriteRegStr HKLM "Software\Classes\.txt\OpenWithProgids" "${LOG_TYPE}" ""
  WriteRegStr HKLM "Software\Classes\Applications\ovrix-monitor.exe" "FriendlyAppName" "${APP}"
  WriteRegStr HKLM "Software\Classes\Applications\ovrix-monitor.exe\SupportedTypes" ".txt" ""
  WriteRegStr HKLM "Software\Classes\Applications\ovrix-monitor.exe\shell\open\command" "" '"$INSTDIR\ovrix-monitor.exe" "%1"'
  WriteRegStr HKLM "${TXT_VERB}" "" "Открыть в Ovrix Monitor"
  WriteRegStr HKLM "${TXT_VERB}" "Icon" "$INSTDIR\ovrix-monitor.exe,0"
  WriteRegStr HKLM "${TXT_VERB}\command" "" '"$INSTDIR\ovrix-monitor.exe" "%1"'

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${APP}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "Ovrix"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\ovrix-monitor.exe,0"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  SetShellVarContext all
  Delete "$SMPROGRAMS\${APP}.lnk"
  DeleteRegKey HKLM "Software\Classes\${LOG_TYPE}"
  DeleteRegValue HKLM "Software\Classes\.txt\OpenWithProgids" "${LOG_TYPE}"
  DeleteRegKey HKLM "Software\Classes\Applications\ovrix-monitor.exe"
  DeleteRegKey HKLM "${TXT_VERB}"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  ; What the installer put there and nothing else: the user's files live elsewhere.
  RMDir /r "$INSTDIR\plugins"
  RMDir /r "$INSTDIR\translations"
  RMDir /r "$INSTDIR\plans"
  Delete "$INSTDIR\*.exe"
  Delete "$INSTDIR\*.dll"
  Delete "$INSTDIR\qt.conf"
  Delete "$INSTDIR\copyright.txt"
  RMDir "$INSTDIR"
SectionEnd
