// The window system in a web page: the page's canvas (#canvas) with a WebGL 2 context and the GL 1.1 layer
// over it, its pointer and keys, and the page's box for messages. The page (web/page.js) sizes the canvas
// in device pixels, switches full screen by its own button and F11 (a browser grants full screen only to
// the viewer's own gesture) and hides the pointer over the picture. Emscripten's HTML5 calls stay in this
// file; the rest of the system sees window_system.h only.
#include "platform/gl_webgl2/gl11_layer.h"
#include "platform/gl_webgl2/gles_calls.h"
#include "platform/page.h"
#include "platform/window_system.h"
#include "shell/shell.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <cstring>
#include <deque>

static const char* const canvas = "#canvas";
static EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = 0;
static std::deque<ShellEvent> events;

// Emscripten gives every WebGL call a second name, emscripten_gl..., beside the GL one that the GL 1.1 layer
// defines itself; the layer's table takes those.
extern "C" {
#define AFTERGLOW_WEBGL_DECLARE(result, name, parameters) result emscripten_gl##name parameters;
AFTERGLOW_GLES_CALLS(AFTERGLOW_WEBGL_DECLARE)
#undef AFTERGLOW_WEBGL_DECLARE
}

static void loadWebGlCalls()
{
#define AFTERGLOW_WEBGL_TAKE(result, name, parameters) gles.name = emscripten_gl##name;
    AFTERGLOW_GLES_CALLS(AFTERGLOW_WEBGL_TAKE)
#undef AFTERGLOW_WEBGL_TAKE
}

static EM_BOOL onMouse(int type, const EmscriptenMouseEvent* mouse, void*)
{
    ShellEvent event{ShellEventKind::mouseMove};
    if (type == EMSCRIPTEN_EVENT_MOUSEDOWN || type == EMSCRIPTEN_EVENT_MOUSEUP) {
        if (mouse->button != 0)
            return EM_FALSE;
        event.kind = type == EMSCRIPTEN_EVENT_MOUSEDOWN ? ShellEventKind::leftDown : ShellEventKind::leftUp;
    }
    // CSS pixels from the canvas's corner: the window coordinates of windowGeometry.
    event.x = int32_t(mouse->targetX);
    event.y = int32_t(mouse->targetY);
    events.push_back(event);
    return EM_TRUE;
}

// Escape, as on the desktop; every other key is the page's (F11) or the browser's.
static EM_BOOL onKey(int, const EmscriptenKeyboardEvent* key, void*)
{
    if (std::strcmp(key->key, "Escape") != 0)
        return EM_FALSE;
    ShellEvent event{ShellEventKind::keyDown};
    event.escape = true;
    events.push_back(event);
    return EM_TRUE;
}

// A page out of sight is inactive, as a window without focus is: the game's clock stands still meanwhile.
static EM_BOOL onVisibility(int, const EmscriptenVisibilityChangeEvent* change, void*)
{
    ShellEvent event{ShellEventKind::activate};
    event.active = change->hidden ? 0 : 1;
    events.push_back(event);
    return EM_FALSE;
}

bool openWindowSystem(std::string&)
{
    return true;
}

// The canvas is the window; its size is the page's, whatever the display asks.
bool createWindow(int32_t, int32_t, bool, std::string& error)
{
    EmscriptenWebGLContextAttributes attributes;
    emscripten_webgl_init_context_attributes(&attributes);
    attributes.majorVersion = 2;
    attributes.minorVersion = 0;
    // Opaque, no multisampling, depth and stencil: the desktop's framebuffer.
    attributes.alpha = EM_FALSE;
    attributes.antialias = EM_FALSE;
    attributes.depth = EM_TRUE;
    attributes.stencil = EM_TRUE;
    context = emscripten_webgl_create_context(canvas, &attributes);
    if (context <= 0 || emscripten_webgl_make_context_current(context) != EMSCRIPTEN_RESULT_SUCCESS) {
        error = "this browser gives the page no WebGL 2 context, which the demo draws with";
        return false;
    }
    loadWebGlCalls();
    if (!startGl11Layer(error)) {
        error = "cannot draw with this browser's WebGL 2: " + error;
        return false;
    }
    emscripten_set_mousemove_callback(canvas, nullptr, EM_TRUE, onMouse);
    emscripten_set_mousedown_callback(canvas, nullptr, EM_TRUE, onMouse);
    emscripten_set_mouseup_callback(canvas, nullptr, EM_TRUE, onMouse);
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, onKey);
    emscripten_set_visibilitychange_callback(nullptr, EM_FALSE, onVisibility);
    // The viewer's click started the program on a page in sight.
    ShellEvent shown{ShellEventKind::activate};
    shown.active = 1;
    events.push_back(shown);
    return true;
}

bool hasDisplayMode640x480(std::string& why)
{
    why = "a web page cannot switch the display's mode";
    return false;
}

bool enterDisplayMode640x480()
{
    return false;
}

// The page switches full screen itself; no event of this window system asks for it.
void enterDesktopFullscreen() {}
void leaveFullscreen() {}
void restoreDesktopMode() {}

// The browser shows each frame in step with the display, and nothing else.
bool setSwapInterval(int32_t interval)
{
    return interval == 1;
}

void desktopSize(int32_t& width, int32_t& height)
{
    int w = 0, h = 0;
    emscripten_get_screen_size(&w, &h);
    if (w > 0 && h > 0) {
        width = w;
        height = h;
    }
}

// CSS pixels for the pointer, device pixels for the picture.
WindowGeometry windowGeometry()
{
    int width = 0, height = 0;
    emscripten_get_canvas_element_size(canvas, &width, &height);
    double cssWidth = 0, cssHeight = 0;
    emscripten_get_element_css_size(canvas, &cssWidth, &cssHeight);
    return {int32_t(cssWidth), int32_t(cssHeight), width, height};
}

bool windowKeepsItsPicture()
{
    return true;  // the browser keeps the canvas's last picture on the page
}

bool pollWindowEvent(ShellEvent& event)
{
    if (events.empty())
        return false;
    event = events.front();
    events.pop_front();
    return true;
}

// The browser calls the loop again at its next frame; between frames its own event loop runs.
void waitWindowEvent(int64_t) {}

void pushWindowEvent(ShellEventKind kind)
{
    ShellEvent event{};
    event.kind = kind;
    events.push_back(event);
}

int64_t monotonicNanoseconds()
{
    return int64_t(emscripten_get_now() * 1e6);
}

void swapWindow() {}  // the browser shows what was drawn once the frame's call returns
void hideCursor() {}  // the page hides the pointer over the picture

void showMessageBox(const char* title, const char* text)
{
    tellPage("afterglowMessage", title, text);
}

void closeWindowSystem()
{
    emscripten_html5_remove_all_event_listeners();
    if (context > 0)
        emscripten_webgl_destroy_context(context);
    context = 0;
}

// The page's Stop, and its leaving full screen by the browser's own Escape: the window is closed.
extern "C" EMSCRIPTEN_KEEPALIVE void afterglowStop()
{
    pushWindowEvent(ShellEventKind::closeRequest);
}

// The page has one thread, so the start-up never asks for a context of another.
bool makeThreadGlContext()
{
    return false;
}

void releaseThreadGlContext() {}
