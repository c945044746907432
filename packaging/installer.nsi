; Quarrow's per-user Windows installer (NSIS 3, makensis). The build defines:
;   VERSION   the release, dotted numbers        PROGRAM  the Windows program it installs
;   APP_ID    the program's identifier           OUTFILE  the installer to write
;
; Installer switches:
;   /S                 silent: asks nothing and shows nothing
;   /D=<folder>        the installation folder (last, unquoted); default %LOCALAPPDATA%\Programs\Quarrow
;   /wait-for=<id>     first waits up to 60 s for that process (the program being updated) to end
;   /start             starts the installed program when done
;   --self-check       prints "Quarrow <version>" to the standard output it was given; installs nothing
; Uninstaller switches:
;   /S                 silent
;   /forget-sign-in    also removes the saved sign-in from the Credential Manager, which is kept otherwise
Unicode true
Target amd64-unicode
ManifestDPIAware true
RequestExecutionLevel user
SetCompressor /SOLID lzma

!include LogicLib.nsh
!include FileFunc.nsh
!include Sections.nsh

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${APP_ID}"
; The credential of the session vault (host/platform/windows/windows_credential_vault.h).
!define CREDENTIAL "refresh-token.${APP_ID}"
; The Evergreen WebView2 Runtime's client key: per machine (32-bit view) or per user.
!define WEBVIEW2_CLIENT_KEY "Software\Microsoft\EdgeUpdate\Clients\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}"
!define WEBVIEW2_DOWNLOAD "https://developer.microsoft.com/microsoft-edge/webview2/"
!define WEBVIEW2_MISSING "Quarrow needs the Microsoft Edge WebView2 Runtime, which is not installed on this computer. Get the Evergreen Runtime from ${WEBVIEW2_DOWNLOAD}"

Name "Quarrow"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Quarrow"
BrandingText "Quarrow ${VERSION}"

Page directory
Page instfiles
UninstPage components
UninstPage instfiles

; Writes the text on the stack to the standard output this process was given, if any.
!macro WRITE_STANDARD_OUTPUT un
Function ${un}WriteStandardOutput
  Exch $0
  Push $1
  System::Call 'kernel32::GetStdHandle(i -11) p.r1'
  ${If} $1 P<> 0
  ${AndIf} $1 P<> -1
    FileWrite $1 $0
  ${EndIf}
  Pop $1
  Pop $0
FunctionEnd
!macroend
!insertmacro WRITE_STANDARD_OUTPUT ""

Function .onInit
  ${GetParameters} $R9
  ClearErrors
  ${GetOptions} $R9 "--self-check" $R0
  ${IfNot} ${Errors}
    Push "Quarrow ${VERSION}$\n"
    Call WriteStandardOutput
    SetErrorLevel 0
    Quit
  ${EndIf}
FunctionEnd

; An update is started by the program it replaces, which ends right after: wait for it.
Function WaitForUpdatedProgram
  ClearErrors
  ${GetOptions} $R9 "/wait-for=" $0
  ${If} ${Errors}
    Return
  ${EndIf}
  ; SYNCHRONIZE
  System::Call 'kernel32::OpenProcess(i 0x00100000, i 0, i r0) p.r1'
  ${If} $1 P<> 0
    System::Call 'kernel32::WaitForSingleObject(p r1, i 60000) i'
    System::Call 'kernel32::CloseHandle(p r1) i'
  ${EndIf}
FunctionEnd

Function CheckWebView2
  SetRegView 32
  ReadRegStr $0 HKLM "${WEBVIEW2_CLIENT_KEY}" "pv"
  SetRegView lastused
  ${If} $0 == ""
  ${OrIf} $0 == "0.0.0.0"
    ReadRegStr $0 HKCU "${WEBVIEW2_CLIENT_KEY}" "pv"
  ${EndIf}
  ${If} $0 == ""
  ${OrIf} $0 == "0.0.0.0"
    DetailPrint "${WEBVIEW2_MISSING}"
    Push "${WEBVIEW2_MISSING}$\n"
    Call WriteStandardOutput
    MessageBox MB_ICONINFORMATION|MB_OK "${WEBVIEW2_MISSING}" /SD IDOK
  ${EndIf}
FunctionEnd

Section "Quarrow"
  SectionIn RO
  SetShellVarContext current
  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  Call WaitForUpdatedProgram
  File "/oname=quarrow.exe" "${PROGRAM}"
  CreateShortcut "$SMPROGRAMS\Quarrow.lnk" "$INSTDIR\quarrow.exe"

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "Quarrow"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "Vornhalt"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\quarrow.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0

  Call CheckWebView2
  ClearErrors
  ${GetOptions} $R9 "/start" $0
  ${IfNot} ${Errors}
    Exec '"$INSTDIR\quarrow.exe"'
  ${EndIf}
SectionEnd

Section "un.Quarrow"
  SectionIn RO
  SetShellVarContext current
  Delete "$INSTDIR\quarrow.exe"
  Delete "$INSTDIR\uninstall.exe"
  ; Installers that updates left beside the program.
  Delete "$INSTDIR\.quarrow.update-*.exe"
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\Quarrow.lnk"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd

Section /o "un.Forget the saved sign-in" forget_sign_in
  ; CRED_TYPE_GENERIC
  System::Call 'advapi32::CredDeleteW(w "${CREDENTIAL}", i 1, i 0) i'
SectionEnd

Function un.onInit
  ${GetParameters} $R9
  ClearErrors
  ${GetOptions} $R9 "/forget-sign-in" $R0
  ${IfNot} ${Errors}
    !insertmacro SelectSection ${forget_sign_in}
  ${EndIf}
FunctionEnd
