// The WebView2 types the COM interfaces of webview2_api.hpp take: the event
// token, the interfaces named before they are declared (or never declared,
// as they appear only as parameters of methods the binding never calls),
// the enumerations and the structures, with their documented values.
#pragma once

#include <oaidl.h>
#include <objidl.h>
#include <windows.h>

#include <cstdint>

namespace pocorin::windows::webview2 {

// Names an event subscription, for its remove_ method.
struct EventRegistrationToken {
  std::int64_t value;
};

// Interfaces that appear only as parameters of methods the binding never calls.
struct ICoreWebView2CallDevToolsProtocolMethodCompletedHandler;
struct ICoreWebView2CapturePreviewCompletedHandler;
struct ICoreWebView2ContainsFullScreenElementChangedEventHandler;
struct ICoreWebView2ContentLoadingEventHandler;
struct ICoreWebView2Deferral;
struct ICoreWebView2DevToolsProtocolEventReceiver;
struct ICoreWebView2DocumentTitleChangedEventHandler;
struct ICoreWebView2FocusChangedEventHandler;
struct ICoreWebView2HistoryChangedEventHandler;
struct ICoreWebView2HttpRequestHeaders;
struct ICoreWebView2HttpResponseHeaders;
struct ICoreWebView2MoveFocusRequestedEventHandler;
struct ICoreWebView2NewBrowserVersionAvailableEventHandler;
struct ICoreWebView2PermissionRequestedEventHandler;
struct ICoreWebView2ScriptDialogOpeningEventHandler;
struct ICoreWebView2SourceChangedEventHandler;
struct ICoreWebView2WindowCloseRequestedEventHandler;
struct ICoreWebView2WindowFeatures;
struct ICoreWebView2ZoomFactorChangedEventHandler;

// The interfaces declared below.
struct ICoreWebView2Environment;
struct ICoreWebView2EnvironmentOptions;
struct ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler;
struct ICoreWebView2CreateCoreWebView2ControllerCompletedHandler;
struct ICoreWebView2Controller;
struct ICoreWebView2Controller2;
struct ICoreWebView2;
struct ICoreWebView2Settings;
struct ICoreWebView2Settings2;
struct ICoreWebView2Settings3;
struct ICoreWebView2Settings4;
struct ICoreWebView2Settings5;
struct ICoreWebView2Settings6;
struct ICoreWebView2WebResourceRequest;
struct ICoreWebView2WebResourceResponse;
struct ICoreWebView2WebResourceRequestedEventHandler;
struct ICoreWebView2WebResourceRequestedEventArgs;
struct ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler;
struct ICoreWebView2ExecuteScriptCompletedHandler;
struct ICoreWebView2WebMessageReceivedEventHandler;
struct ICoreWebView2WebMessageReceivedEventArgs;
struct ICoreWebView2NavigationStartingEventHandler;
struct ICoreWebView2NavigationStartingEventArgs;
struct ICoreWebView2NavigationCompletedEventHandler;
struct ICoreWebView2NavigationCompletedEventArgs;
struct ICoreWebView2NewWindowRequestedEventHandler;
struct ICoreWebView2NewWindowRequestedEventArgs;
struct ICoreWebView2ProcessFailedEventHandler;
struct ICoreWebView2ProcessFailedEventArgs;
struct ICoreWebView2AcceleratorKeyPressedEventHandler;
struct ICoreWebView2AcceleratorKeyPressedEventArgs;

enum COREWEBVIEW2_KEY_EVENT_KIND : int {
  COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN,
  COREWEBVIEW2_KEY_EVENT_KIND_KEY_UP,
  COREWEBVIEW2_KEY_EVENT_KIND_SYSTEM_KEY_DOWN,
  COREWEBVIEW2_KEY_EVENT_KIND_SYSTEM_KEY_UP,
};

enum COREWEBVIEW2_MOVE_FOCUS_REASON : int {
  COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC,
  COREWEBVIEW2_MOVE_FOCUS_REASON_NEXT,
  COREWEBVIEW2_MOVE_FOCUS_REASON_PREVIOUS,
};

enum COREWEBVIEW2_PROCESS_FAILED_KIND : int {
  COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED,
  COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED,
  COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE,
  COREWEBVIEW2_PROCESS_FAILED_KIND_FRAME_RENDER_PROCESS_EXITED,
  COREWEBVIEW2_PROCESS_FAILED_KIND_UTILITY_PROCESS_EXITED,
  COREWEBVIEW2_PROCESS_FAILED_KIND_SANDBOX_HELPER_PROCESS_EXITED,
  COREWEBVIEW2_PROCESS_FAILED_KIND_GPU_PROCESS_EXITED,
  COREWEBVIEW2_PROCESS_FAILED_KIND_PPAPI_PLUGIN_PROCESS_EXITED,
  COREWEBVIEW2_PROCESS_FAILED_KIND_PPAPI_BROKER_PROCESS_EXITED,
  COREWEBVIEW2_PROCESS_FAILED_KIND_UNKNOWN_PROCESS_EXITED,
};

enum COREWEBVIEW2_WEB_RESOURCE_CONTEXT : int {
  COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL,
  COREWEBVIEW2_WEB_RESOURCE_CONTEXT_DOCUMENT,
  COREWEBVIEW2_WEB_RESOURCE_CONTEXT_STYLESHEET,
  COREWEBVIEW2_WEB_RESOURCE_CONTEXT_IMAGE,
  COREWEBVIEW2_WEB_RESOURCE_CONTEXT_MEDIA,
  COREWEBVIEW2_WEB_RESOURCE_CONTEXT_FONT,
  COREWEBVIEW2_WEB_RESOURCE_CONTEXT_SCRIPT,
  COREWEBVIEW2_WEB_RESOURCE_CONTEXT_XML_HTTP_REQUEST,
  COREWEBVIEW2_WEB_RESOURCE_CONTEXT_FETCH,
  COREWEBVIEW2_WEB_RESOURCE_CONTEXT_TEXT_TRACK,
  COREWEBVIEW2_WEB_RESOURCE_CONTEXT_EVENT_SOURCE,
  COREWEBVIEW2_WEB_RESOURCE_CONTEXT_WEBSOCKET,
  COREWEBVIEW2_WEB_RESOURCE_CONTEXT_MANIFEST,
  COREWEBVIEW2_WEB_RESOURCE_CONTEXT_SIGNED_EXCHANGE,
  COREWEBVIEW2_WEB_RESOURCE_CONTEXT_PING,
  COREWEBVIEW2_WEB_RESOURCE_CONTEXT_CSP_VIOLATION_REPORT,
  COREWEBVIEW2_WEB_RESOURCE_CONTEXT_OTHER,
};

enum COREWEBVIEW2_WEB_ERROR_STATUS : int {
  COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN,
  COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_COMMON_NAME_IS_INCORRECT,
  COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_EXPIRED,
  COREWEBVIEW2_WEB_ERROR_STATUS_CLIENT_CERTIFICATE_CONTAINS_ERRORS,
  COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_REVOKED,
  COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_IS_INVALID,
  COREWEBVIEW2_WEB_ERROR_STATUS_SERVER_UNREACHABLE,
  COREWEBVIEW2_WEB_ERROR_STATUS_TIMEOUT,
  COREWEBVIEW2_WEB_ERROR_STATUS_ERROR_HTTP_INVALID_SERVER_RESPONSE,
  COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_ABORTED,
  COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_RESET,
  COREWEBVIEW2_WEB_ERROR_STATUS_DISCONNECTED,
  COREWEBVIEW2_WEB_ERROR_STATUS_CANNOT_CONNECT,
  COREWEBVIEW2_WEB_ERROR_STATUS_HOST_NAME_NOT_RESOLVED,
  COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED,
  COREWEBVIEW2_WEB_ERROR_STATUS_REDIRECT_FAILED,
  COREWEBVIEW2_WEB_ERROR_STATUS_UNEXPECTED_ERROR,
  COREWEBVIEW2_WEB_ERROR_STATUS_VALID_AUTHENTICATION_CREDENTIALS_REQUIRED,
  COREWEBVIEW2_WEB_ERROR_STATUS_VALID_PROXY_AUTHENTICATION_REQUIRED,
};

// Passed by value only; its values are never used here.
enum COREWEBVIEW2_CAPTURE_PREVIEW_IMAGE_FORMAT : int {};

struct COREWEBVIEW2_COLOR {
  BYTE A;
  BYTE R;
  BYTE G;
  BYTE B;
};

struct COREWEBVIEW2_PHYSICAL_KEY_STATUS {
  UINT32 RepeatCount;
  UINT32 ScanCode;
  BOOL IsExtendedKey;
  BOOL IsMenuKeyDown;
  BOOL WasKeyDown;
  BOOL IsKeyReleased;
};

}  // namespace pocorin::windows::webview2
