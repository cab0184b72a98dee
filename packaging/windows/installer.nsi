; Pocorin's Windows installer: per user, no administrator rights, 64-bit.
; Built by the package target of the Windows build (cmake/windows-packaging.cmake):
;   makensis -DVERSION=1.0.0 -DVERSION4=1.0.0.0 -DPUBLISHER=... -DEXE=pocorin.exe
;            -DICON=pocorin.ico -DOUTFILE=setup.exe installer.nsi
; Command line: /S silent; /AUTOSTART ticks "Start with Windows"; /D=folder
; (last) installs elsewhere than %LocalAppData%\Programs\Pocorin.

!macro REQUIRE NAME
  !ifndef ${NAME}
    !error "makensis needs -D${NAME}=..."
  !endif
!macroend
!insertmacro REQUIRE VERSION
!insertmacro REQUIRE VERSION4
!insertmacro REQUIRE PUBLISHER
!insertmacro REQUIRE EXE
!insertmacro REQUIRE ICON
!insertmacro REQUIRE OUTFILE

Unicode true
Target amd64-unicode
RequestExecutionLevel user
ManifestDPIAware true
SetCompressor /SOLID lzma

!define APP "Pocorin"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${APP}"
!define RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"
!define STARTUP_APPROVED_KEY "Software\Microsoft\Windows\CurrentVersion\Explorer\StartupApproved\Run"
; Where the WebView2 runtime registers its version, as pocorin.exe looks it up.
!define WEBVIEW2_KEY "SOFTWARE\Microsoft\EdgeUpdate\Clients\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}"
!define WEBVIEW2_URL "https://developer.microsoft.com/microsoft-edge/webview2/"
; The program's window class, to close a running copy before its files change.
!define WINDOW_CLASS "PocorinShellWindow"

Name "${APP}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\${APP}"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "${APP} ${VERSION}"

!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_WELCOMEPAGE_TEXT "Setup will install ${APP} ${VERSION} for you alone, in your own folders: \
  it needs no administrator rights.$\r$\n$\r$\nClick Next to continue."
!define MUI_COMPONENTSPAGE_SMALLDESC
!define MUI_FINISHPAGE_RUN "$INSTDIR\pocorin.exe"
!define MUI_FINISHPAGE_RUN_TEXT "Start ${APP} now"

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

VIProductVersion "${VERSION4}"
VIFileVersion "${VERSION4}"
VIAddVersionKey "ProductName" "${APP}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "FileDescription" "${APP} installer"
VIAddVersionKey "CompanyName" "${PUBLISHER}"
VIAddVersionKey "LegalCopyright" "${PUBLISHER}"

; Closes the copies of pocorin.exe that run from $INSTDIR (asked with
; WM_CLOSE, waited for up to 10 s each), so that their files can be
; replaced or removed. A copy started from elsewhere is left alone.
!macro CLOSE_RUNNING un
  Function ${un}CloseRunning
    StrCpy $0 0
    ${Do}
      FindWindow $0 "${WINDOW_CLASS}" "" 0 $0
      ${If} $0 P= 0
        ${Break}
      ${EndIf}
      System::Call 'user32::GetWindowThreadProcessId(p r0, *i .r1)'
      ; SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION
      System::Call 'kernel32::OpenProcess(i 0x101000, i 0, i r1) p .r2'
      ${If} $2 P<> 0
        System::Call 'kernel32::QueryFullProcessImageNameW(p r2, i 0, w .r3, *i ${NSIS_MAX_STRLEN})'
        ${If} $3 == "$INSTDIR\pocorin.exe"
          DetailPrint "Closing the running ${APP}"
          SendMessage $0 ${WM_CLOSE} 0 0 /TIMEOUT=5000
          System::Call 'kernel32::WaitForSingleObject(p r2, i 10000) i .r4'
          ${If} $4 = 0
            StrCpy $0 0  ; its window is gone: search again from the first
          ${EndIf}
        ${EndIf}
        System::Call 'kernel32::CloseHandle(p r2)'
      ${EndIf}
    ${Loop}
  FunctionEnd
!macroend
!insertmacro CLOSE_RUNNING ""
!insertmacro CLOSE_RUNNING "un."

; $1 = the version in $0 when it names an installed runtime (not empty, not 0.0.0.0).
!macro KEEP_RUNTIME_VERSION
  ${If} $0 != ""
  ${AndIf} $0 != "0.0.0.0"
    StrCpy $1 $0
  ${EndIf}
!macroend

; A line on standard output, for a silent install run from a script that
; captures it; a run without one has no handle and writes nothing.
Function PrintLine
  Exch $0
  System::Call 'kernel32::GetStdHandle(i -11) p .r1'
  ${If} $1 P<> 0
  ${AndIf} $1 P<> -1
    StrCpy $0 "$0$\r$\n"
    StrLen $2 $0
    System::Call 'kernel32::WriteFile(p r1, m r0, i r2, *i .r3, p 0)'
  ${EndIf}
  Pop $0
FunctionEnd

Section "${APP}" SecApp
  SectionIn RO
  Call CloseRunning
  SetOutPath "$INSTDIR"
  File "/oname=pocorin.exe" "${EXE}"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortcut "$SMPROGRAMS\${APP}.lnk" "$INSTDIR\pocorin.exe"

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${APP}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\pocorin.exe,0"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0

  ; Start with Windows follows this install's choice (the next section).
  DeleteRegValue HKCU "${RUN_KEY}" "${APP}"
SectionEnd

Section /o "Start with Windows" SecAutostart
  WriteRegStr HKCU "${RUN_KEY}" "${APP}" '"$INSTDIR\pocorin.exe"'
SectionEnd

; pocorin.exe needs the WebView2 runtime; it offers to install it when
; started without, but the user should hear about it here already.
Section "-WebView2 runtime"
  StrCpy $1 ""
  SetRegView 32
  ReadRegStr $0 HKLM "${WEBVIEW2_KEY}" "pv"
  !insertmacro KEEP_RUNTIME_VERSION
  SetRegView 64
  ReadRegStr $0 HKLM "${WEBVIEW2_KEY}" "pv"
  !insertmacro KEEP_RUNTIME_VERSION
  SetRegView default
  ReadRegStr $0 HKCU "${WEBVIEW2_KEY}" "pv"
  !insertmacro KEEP_RUNTIME_VERSION
  ${If} $1 != ""
    DetailPrint "WebView2 runtime $1 found"
    Return
  ${EndIf}
  StrCpy $0 "The Microsoft Edge WebView2 Runtime is not installed: ${APP} needs it. Get it from ${WEBVIEW2_URL}"
  DetailPrint $0
  Push $0
  Call PrintLine
  MessageBox MB_YESNO|MB_ICONEXCLAMATION \
    "${APP} needs the Microsoft Edge WebView2 Runtime, which is not installed on this computer.$\r$\n$\r$\n\
    ${APP} offers to install it when it starts, or get it from its download page:$\r$\n${WEBVIEW2_URL}$\r$\n$\r$\n\
    Open the download page now?" /SD IDNO IDNO done
  ExecShell "open" "${WEBVIEW2_URL}"
  done:
SectionEnd

!insertmacro MUI_FUNCTION_DESCRIPTION_BEGIN
  !insertmacro MUI_DESCRIPTION_TEXT ${SecApp} "The program, a Start menu shortcut and its entry among the installed apps."
  !insertmacro MUI_DESCRIPTION_TEXT ${SecAutostart} "Start ${APP} when you sign in to Windows."
!insertmacro MUI_FUNCTION_DESCRIPTION_END

Function .onInit
  SetShellVarContext current
  ; "Start with Windows" is ticked by /AUTOSTART, and when the copy being
  ; replaced starts with Windows already (an update keeps the choice).
  ReadRegStr $2 HKCU "${RUN_KEY}" "${APP}"
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/AUTOSTART" $1
  ${IfNot} ${Errors}
  ${OrIf} $2 != ""
    !insertmacro SelectSection ${SecAutostart}
  ${EndIf}
FunctionEnd

Function un.onInit
  SetShellVarContext current
FunctionEnd

Section "Uninstall"
  Call un.CloseRunning
  Delete "$INSTDIR\pocorin.exe"
  Delete "$INSTDIR\uninstall.exe"
  Delete "$SMPROGRAMS\${APP}.lnk"
  DeleteRegValue HKCU "${RUN_KEY}" "${APP}"
  ; Where Task Manager keeps the user's switch for that Run value.
  DeleteRegValue HKCU "${STARTUP_APPROVED_KEY}" "${APP}"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  ; The web view's profile, kept by pocorin.exe in %AppData%\<its file name>.
  RMDir /r "$APPDATA\pocorin.exe"
  ; Last: a folder that holds files of the user's own stays.
  RMDir "$INSTDIR"
SectionEnd
