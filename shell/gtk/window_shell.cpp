/*
 * Runs the GTK application, whose windows each hold a web view of the embedded pages, and joins
 * those pages to the command dispatcher. A page's message arrives on the main thread as JSON;
 * commands go to the dispatcher, shell requests are handled here, and the answer returns through a
 * PendingReply. Events travel the other way, as scripts run in the views. Closing and quitting ask
 * the pages first and continue in callbacks. Such callbacks look windows up again, since one may
 * have gone in the meantime.
 */
#include "shell/gtk/window_shell.hpp"

#include <glib-unix.h>
#include <malloc.h>
#include <map>
#include <vector>

#include "core/bridge/dispatcher.hpp"
#include "core/git/runner.hpp"
#include "shell/app_info.hpp"
#include "shell/assets.hpp"
#include "shell/csp.hpp"
#include "core/desktop/desktop.hpp"
#include "shell/desktop_commands.hpp"
#include "shell/early_reads.hpp"
#include "shell/shell_requests.hpp"
#include "shell/timeline.hpp"

namespace vm::shell {

namespace {

// These two names must match the signal details after "::" in open_window, or messages reach no
// handler.
constexpr const char* kCommandHandler = "vellumora";
constexpr const char* kShellHandler = "vellumoraShell";

// Page-side hooks installed by the bridge module; a page without them never blocks a close.
constexpr const char* kAskClose = "const h = window.__vellumoraShell; return h ? await h.closeRequested() : true;";
constexpr const char* kAskUnsaved = "const h = window.__vellumoraShell; return h ? h.unsavedFiles() : [];";
// Here files is the argument that confirm_quit passes in as JSON text.
constexpr const char* kAskQuit = "const h = window.__vellumoraShell; return h ? await h.confirmQuit(JSON.parse(files)) : true;";

// Finishes a call into the page; a page that fails to answer is logged and counts as no answer.
JSCValue* page_answer(GObject* view, GAsyncResult* result) {
    // Returns null on failure; otherwise the caller owns the value and must unref it.
    GError* error = nullptr;
    JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
    if (error) {
        g_warning("the page did not answer: %s", error->message);
        g_error_free(error);
    }
    return value;
}

// 1 << 20 is 1,048,576 bytes of answer text.
constexpr size_t kLargeAnswer = 1 << 20;

// A bridge request waiting for its answer; the reply is completed on the main thread.
struct PendingReply {
    WebKitScriptMessageReply* reply;
    JSCContext* context;
    std::string name; // for the launch timeline

    // Takes references of its own, because the answer may come long after the message handler has
    // returned.
    PendingReply(WebKitScriptMessageReply* r, JSCContext* c, std::string n = {})
        : reply(webkit_script_message_reply_ref(r)), context(JSC_CONTEXT(g_object_ref(c))), name(std::move(n)) {}
    ~PendingReply() {
        webkit_script_message_reply_unref(reply);
        g_object_unref(context);
    }

    // Values travel as JSON text; the page parses them back into the exact value.
    void answer(const Outcome& outcome) {
        std::string text = wire_text(outcome.value);
        timeline("answer", name);
        // Both outcomes carry JSON text: success resolves the page's promise with it, failure
        // rejects it.
        if (outcome.ok) {
            JSCValue* value = jsc_value_new_string(context, text.c_str());
            webkit_script_message_reply_return_value(reply, value);
            g_object_unref(value);
        } else {
            webkit_script_message_reply_return_error_message(reply, text.c_str());
        }
        // A large answer (the tree listing) leaves tens of MiB free in the workers' heaps, which the
        // allocator would otherwise keep for the life of the process.
        if (text.size() >= kLargeAnswer) malloc_trim(0);
    }
};

// Keeps the reply and its outcome together across the change of thread; deleting the job also
// drops the reply's references.
struct ReplyJob {
    std::unique_ptr<PendingReply> pending;
    Outcome outcome;
};

gboolean deliver_reply(gpointer data) {
    // Taking ownership first frees the job, and with it the reply, when this function ends.
    std::unique_ptr<ReplyJob> job(static_cast<ReplyJob*>(data));
    job->pending->answer(job->outcome);
    // Runs once; a second run would use the freed job.
    return G_SOURCE_REMOVE;
}

// Responders of pool commands run on workers: hop to the main thread before touching WebKit. The
// reply is answered, and its references dropped, only there.
void answer_on_main(PendingReply* pending, Outcome outcome) {
    // The null context is the default main one. If the calling thread already owns it, the reply
    // is delivered before this returns.
    g_main_context_invoke(nullptr, deliver_reply, new ReplyJob{std::unique_ptr<PendingReply>(pending), std::move(outcome)});
}

// An event "x" reaches the page's listeners as "vellumora:x". Name and payload both go through
// wire_text, so they enter the script as literals.
std::string event_script(std::string_view event, const Json& payload) {
    return "window.dispatchEvent(new CustomEvent(" + wire_text("vellumora:" + std::string(event)) +
           ", {detail: " + wire_text(payload) + "}));";
}

std::optional<Json> message_json(JSCValue* message) {
    gchar* text = jsc_value_to_json(message, 0);
    if (!text) return std::nullopt;
    // With exceptions off, bad text gives a discarded value, which the object check below turns
    // away.
    Json parsed = Json::parse(text, nullptr, false);
    g_free(text);
    if (!parsed.is_object()) return std::nullopt;
    return parsed;
}

void reject_malformed(WebKitScriptMessageReply* reply) {
    // Sent as a quoted JSON string, since the page expects JSON text in errors as well as in
    // values.
    webkit_script_message_reply_return_error_message(reply, Json("Malformed bridge request").dump().c_str());
}

void add_item(GMenu* section, const char* label, const char* action, const char* accel = nullptr) {
    GMenuItem* item = g_menu_item_new(label, action);
    // The Edit items only show their keys: the page handles them itself, and an application
    // shortcut would take them away from the editor.
    if (accel) g_menu_item_set_attribute(item, "accel", "s", accel);
    // The menu copies the item's attributes, so the local reference can go.
    g_menu_append_item(section, item);
    g_object_unref(item);
}

// Takes over the caller's reference to each section, which must not be used afterwards. The caller
// owns the returned menu.
GMenu* submenu_of_sections(std::initializer_list<GMenu*> sections) {
    GMenu* menu = g_menu_new();
    for (GMenu* s : sections) {
        g_menu_append_section(menu, nullptr, G_MENU_MODEL(s));
        g_object_unref(s);
    }
    return menu;
}

} // namespace

struct ShellWindow {
    std::string label;
    GtkWindow* window = nullptr;
    WebKitWebView* view = nullptr;
    // Once set, the next close request goes through without asking the page.
    bool allow_close = false;
    // True while the page is being asked, so a repeated close does not send a second question.
    bool asking_close = false;
};

struct WindowShell::Impl {
    WindowShell& self;
    Store& store;
    Hooks hooks;
    Rendering rendering;
    GtkApplication* app = nullptr;
    WebKitWebContext* context = nullptr;
    WebKitNetworkSession* session = nullptr;
    // The order of these three members matters: the dispatcher is built from the table and the
    // runner, so it comes after them and is destroyed before them.
    ProcessRunner runner;
    CommandTable table;
    Dispatcher dispatcher;
    std::map<std::string, std::unique_ptr<ShellWindow>> windows;
    bool quitting = false;

    // The window handler only stores this; it runs when a command is dispatched, by which time the
    // WindowShell has its impl_ set.
    Impl(WindowShell& s, Store& st, Hooks h, Rendering r)
        : self(s), store(st), hooks(std::move(h)), rendering(r), runner(allowed_settings(st)),
          table(make_command_table(desktop_main_commands([this](const Args& a) -> std::expected<void, std::string> {
              self.open_repo_window(a.text("repoId"), a.text("displayName"));
              return {};
          }))),
          dispatcher(table, runner) {}

    // The context and session are made at startup and the application in run, so each can still be
    // null here.
    ~Impl() {
        if (session) g_object_unref(session);
        if (context) g_object_unref(context);
        if (app) g_object_unref(app);
    }

    // Works because open_window gives each view a content manager of its own. An empty label
    // matches no window, so events sent to it are dropped.
    std::string label_of(WebKitUserContentManager* content) const {
        for (const auto& [label, w] : windows)
            if (webkit_web_view_get_user_content_manager(w->view) == content) return label;
        return {};
    }

    // Holds the label and not the window pointer, because the window may close before the job
    // runs.
    struct EventJob {
        Impl* impl;
        std::string label;
        std::string script;
    };

    // A request's events come from workers: they reach its window on the main thread, if it is still open.
    Dispatcher::EventEmitter events_to(std::string label) {
        return [this, label = std::move(label)](std::string_view event, const Json& payload) {
            auto* job = new EventJob{this, label, event_script(event, payload)};
            g_main_context_invoke(nullptr, [](gpointer data) -> gboolean {
                std::unique_ptr<EventJob> job(static_cast<EventJob*>(data));
                // A window closed since the event was raised is simply not found, and the event is
                // dropped.
                if (ShellWindow* w = job->impl->find(job->label))
                    webkit_web_view_evaluate_javascript(w->view, job->script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
                return G_SOURCE_REMOVE;
            }, job);
        };
    }

    // Reaches all open windows, unlike events_to, which reaches the one that made the request.
    EventSink event_sink() {
        return [this](std::string_view e, const Json& p) { self.emit(e, p); };
    }

    // --- the application's origin ---

    static void serve_asset(WebKitURISchemeRequest* request, gpointer) {
        // A miss becomes a load error for the page. A hit is served with its type and the content
        // policy as response headers.
        const Asset* asset = find_asset(webkit_uri_scheme_request_get_path(request));
        timeline("asset", webkit_uri_scheme_request_get_path(request));
        if (!asset) {
            GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "Not found");
            webkit_uri_scheme_request_finish_error(request, error);
            g_error_free(error);
            return;
        }
        // The stream reads the embedded bytes in place, without a copy and without a function to
        // free them.
        GInputStream* stream = g_memory_input_stream_new_from_data(asset->content.data(),
                                                                   static_cast<gssize>(asset->content.size()), nullptr);
        WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(asset->content.size()));
        webkit_uri_scheme_response_set_status(response, 200, "OK");
        // Headers set this way replace the content type given separately, so it goes in with them.
        std::string type(mime_type(asset->path));
        SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
        soup_message_headers_append(headers, "Content-Type", type.c_str());
        soup_message_headers_append(headers, "Content-Security-Policy", content_security_policy().c_str());
        // The web view must then trust the declared type, so a script whose ending mime_type does
        // not know would not run.
        soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
        webkit_uri_scheme_response_set_http_headers(response, headers); // takes the headers
        webkit_uri_scheme_response_set_content_type(response, type.c_str());
        webkit_uri_scheme_request_finish_with_response(request, response);
        // The request holds what it still needs, so the local references to response and stream
        // are dropped.
        g_object_unref(response);
        g_object_unref(stream);
    }

    void create_web_context() {
        context = webkit_web_context_new();
        // Pages come from memory and never navigate away: no page cache, least memory kept for caches.
        webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
        session = webkit_network_session_new_ephemeral(); // nothing of the pages is kept on disk
        std::string scheme(kAppScheme);
        // Registered before a window exists, since the first page is itself loaded through this
        // scheme.
        webkit_web_context_register_uri_scheme(context, scheme.c_str(), serve_asset, nullptr, nullptr);
        WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
        // Makes the pages a secure context, which some web interfaces require.
        webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
        webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
    }

    // --- the bridge ---

    static gboolean on_command(WebKitUserContentManager* content, JSCValue* message, WebKitScriptMessageReply* reply, gpointer data) {
        // Checks the message, then passes the command to the dispatcher; the answer arrives later
        // through answer_on_main.
        auto* impl = static_cast<Impl*>(data);
        auto request = message_json(message);
        auto cmd = request ? request->find("cmd") : Json::iterator{};
        // The order of the tests matters: cmd may be compared with end() only once request is
        // known to hold an object.
        if (!request || cmd == request->end() || !cmd->is_string()) {
            reject_malformed(reply);
            // TRUE tells WebKit that the message has been handled here.
            return TRUE;
        }
        // Missing and null arguments both become {}, while an array or a string is refused below.
        Json args = request->contains("args") ? (*request)["args"] : Json::object();
        if (args.is_null()) args = Json::object();
        if (!args.is_object()) {
            reject_malformed(reply);
            return TRUE;
        }
        // The responder is called exactly once, which hands the reply over.
        timeline("request", cmd->get<std::string>());
        // A raw pointer until it is answered: answer_on_main puts it back under a unique_ptr,
        // which frees it after delivery.
        auto* pending = new PendingReply(reply, jsc_value_get_context(message), cmd->get<std::string>());
        impl->dispatcher.dispatch(cmd->get<std::string>(), std::move(args),
                                  [pending](Outcome o) { answer_on_main(pending, std::move(o)); },
                                  impl->events_to(impl->label_of(content)));
        return TRUE;
    }

    static gboolean on_shell_request(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                                     gpointer data) {
        // Runs on the main thread from start to end, so its answers need no hop. The folder picker
        // is the exception in time: it takes the reply along and answers when the dialog closes.
        auto* impl = static_cast<Impl*>(data);
        auto request = message_json(message);
        auto op = request ? request->find("op") : Json::iterator{};
        if (!request || op == request->end() || !op->is_string()) {
            reject_malformed(reply);
            return TRUE;
        }
        std::string name = op->get<std::string>();
        timeline("request", name);
        auto pending = std::make_unique<PendingReply>(reply, jsc_value_get_context(message), name);
        if (name == "pick_folder") {
            impl->pick_folder(*request, std::move(pending));
        } else if (auto outcome = handle_shell_request(name, *request, impl->store, impl->event_sink())) {
            pending->answer(*outcome);
        } else {
            // An unknown name still gets an answer, or the page would wait on its promise without
            // end.
            pending->answer({false, Json("Unknown shell request " + name)});
        }
        return TRUE;
    }

    // --- the folder picker ---

    struct PickerJob {
        // The reply stays open as long as the dialog does, and is answered in on_picked.
        std::unique_ptr<PendingReply> pending;
        GtkFileChooserNative* chooser;
    };

    static void on_picked(GtkNativeDialog* dialog, int response, gpointer data) {
        std::unique_ptr<PickerJob> job(static_cast<PickerJob*>(data));
        // Stays null on cancel, which is reported as a success without a path, not as an error.
        Json path(nullptr);
        G_GNUC_BEGIN_IGNORE_DEPRECATIONS
        if (response == GTK_RESPONSE_ACCEPT) {
            if (GFile* file = gtk_file_chooser_get_file(GTK_FILE_CHOOSER(dialog))) {
                // A folder without a local path, such as some remote places, gives null here and
                // is answered like a cancel.
                if (char* p = g_file_get_path(file)) {
                    path = p;
                    g_free(p);
                }
                g_object_unref(file);
            }
        }
        G_GNUC_END_IGNORE_DEPRECATIONS
        job->pending->answer({true, path});
        // A native chooser belongs to no widget, so the reference made in pick_folder has to be
        // dropped here.
        g_object_unref(job->chooser);
    }

    void pick_folder(const Json& request, std::unique_ptr<PendingReply> pending) {
        // A missing title, or one that is not text, falls back to the default.
        std::string title = request.contains("title") && request["title"].is_string() ? request["title"].get<std::string>()
                                                                                      : "Choose Folder";
        // May be null when no window is active; the dialog then opens without a parent.
        GtkWindow* parent = gtk_application_get_active_window(app);
        G_GNUC_BEGIN_IGNORE_DEPRECATIONS // GtkFileDialog arrives with GTK 4.10
        GtkFileChooserNative* chooser = gtk_file_chooser_native_new(title.c_str(), parent,
                                                                    GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, "_Open", "_Cancel");
        G_GNUC_END_IGNORE_DEPRECATIONS
        gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
        auto* job = new PickerJob{std::move(pending), chooser};
        g_signal_connect(chooser, "response", G_CALLBACK(on_picked), job);
        gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
    }

    // --- windows ---

    // The page is the application's own: none of the web's media, storage or prefetching, which
    // cost memory in the web process.
    void configure(WebKitSettings* settings) const {
        // Only software rendering overrides the policy; otherwise WebKit's default stays.
        if (rendering == Rendering::Software)
            webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
        webkit_settings_set_enable_page_cache(settings, FALSE);
        webkit_settings_set_enable_html5_database(settings, FALSE);
        webkit_settings_set_enable_html5_local_storage(settings, FALSE);
        webkit_settings_set_enable_dns_prefetching(settings, FALSE);
        webkit_settings_set_enable_media(settings, FALSE);
        webkit_settings_set_enable_mediasource(settings, FALSE);
        webkit_settings_set_enable_media_stream(settings, FALSE);
        webkit_settings_set_enable_encrypted_media(settings, FALSE);
        webkit_settings_set_enable_media_capabilities(settings, FALSE);
        webkit_settings_set_enable_webaudio(settings, FALSE);
        webkit_settings_set_enable_webgl(settings, FALSE);
        webkit_settings_set_enable_webrtc(settings, FALSE);
    }

    // Null means that the window is gone, which callers that run after a delay have to expect.
    ShellWindow* find(const std::string& label) const {
        auto it = windows.find(label);
        return it == windows.end() ? nullptr : it->second.get();
    }

    void open_window(const WindowSpec& spec) {
        // One window per label: opening a repository that already has a window brings that window
        // forward.
        if (ShellWindow* existing = find(spec.label)) {
            gtk_window_present(existing->window);
            return;
        }
        auto w = std::make_unique<ShellWindow>();
        w->label = spec.label;

        // A separate manager for each window, because label_of tells windows apart by it.
        WebKitUserContentManager* content = webkit_user_content_manager_new();
        webkit_user_content_manager_register_script_message_handler_with_reply(content, kCommandHandler, nullptr);
        webkit_user_content_manager_register_script_message_handler_with_reply(content, kShellHandler, nullptr);
        g_signal_connect(content, "script-message-with-reply-received::vellumora", G_CALLBACK(on_command), this);
        g_signal_connect(content, "script-message-with-reply-received::vellumoraShell", G_CALLBACK(on_shell_request), this);

        // The context, session and content manager can be set only while the view is being
        // constructed, hence g_object_new with properties.
        w->view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "network-session", session,
                                               "user-content-manager", content, nullptr));
        // The view now holds its own reference.
        g_object_unref(content);
        timeline("web-view");
        configure(webkit_web_view_get_settings(w->view));
        if (spec.label == main_window_spec().label) {
            // Until the page first paints, the colour of the splash that covers it, not a white flash.
            const GdkRGBA splash{0x0e / 255.0, 0x0f / 255.0, 0x12 / 255.0, 1.0};
            webkit_web_view_set_background_color(w->view, &splash);
        }
        // Connected before the load starts, so that the first navigation already passes through
        // both handlers.
        g_signal_connect(w->view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
        g_signal_connect(w->view, "load-changed", G_CALLBACK(on_load_changed), this);
        // Stores the ShellWindow itself, for on_load_changed. Its address does not change when the
        // unique_ptr moves into the map below.
        g_object_set_data(G_OBJECT(w->view), "vellumora-label", w.get());
        // The web process starts with the load, the longest step of opening a window: before the window is built.
        std::string uri = std::string(kAppOrigin) + spec.page;
        webkit_web_view_load_uri(w->view, uri.c_str());
        timeline("load-uri");

        w->window = GTK_WINDOW(gtk_application_window_new(app));
        gtk_window_set_title(w->window, spec.title.c_str());
        gtk_window_set_default_size(w->window, kWindowWidth, kWindowHeight);
        gtk_widget_set_size_request(GTK_WIDGET(w->window), kMinWindowWidth, kMinWindowHeight);
        gtk_application_window_set_show_menubar(GTK_APPLICATION_WINDOW(w->window), TRUE);
        gtk_window_set_child(w->window, GTK_WIDGET(w->view));
        g_signal_connect(w->window, "close-request", G_CALLBACK(on_close_request), this);
        g_signal_connect(w->window, "destroy", G_CALLBACK(on_destroy), this);
        g_signal_connect(w->window, "map", G_CALLBACK(on_map), this);
        // Kept because w is empty after the move.
        ShellWindow* raw = w.get();
        // Must precede the present call: on_map finds the window through this map, and without the
        // entry the window_mapped hook would not run.
        windows[spec.label] = std::move(w);
        gtk_window_present(raw->window);
        gtk_widget_grab_focus(GTK_WIDGET(raw->view));
    }

    // A null argument, as when no window is active, also gives null, because the listed windows
    // all have a GtkWindow.
    ShellWindow* window_of(GtkWindow* window) const {
        for (const auto& [label, w] : windows)
            if (w->window == window) return w.get();
        return nullptr;
    }

    static void on_map(GtkWidget* widget, gpointer data) {
        auto* impl = static_cast<Impl*>(data);
        timeline("mapped");
        // The hook is optional, and it receives the label, not the widget.
        if (ShellWindow* w = impl->window_of(GTK_WINDOW(widget)); w && impl->hooks.window_mapped)
            impl->hooks.window_mapped(w->label);
    }

    static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
        auto* impl = static_cast<Impl*>(data);
        auto* w = static_cast<ShellWindow*>(g_object_get_data(G_OBJECT(view), "vellumora-label"));
        if (event == WEBKIT_LOAD_COMMITTED) timeline("page-committed");
        if (event == WEBKIT_LOAD_FINISHED) timeline("page-loaded");
        // WebKit also reports a load as finished when it failed, so the hook does not prove that
        // the page is there.
        if (event == WEBKIT_LOAD_FINISHED && w && impl->hooks.page_loaded) impl->hooks.page_loaded(w->label, view);
    }

    // Only the application's own pages load in a window; links to the web go to the browser.
    static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
        // FALSE leaves other decisions, such as those about responses, to WebKit's default.
        if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
            return FALSE;
        WebKitNavigationAction* action =
            webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        std::string uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
        // A request for a new window is refused below even for the application's own pages; they
        // load only in the current view.
        if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && uri.starts_with(kAppOrigin)) return FALSE;
        webkit_policy_decision_ignore(decision);
        auto scheme = target_scheme(uri);
        // A clicked https link opens in the browser; the same address requested by a script
        // without a click is dropped.
        if (webkit_navigation_action_is_user_gesture(action) && scheme && (*scheme == "http" || *scheme == "https"))
            (void)open_path(uri);
        return TRUE;
    }

    static void on_close_answer(GObject* source, GAsyncResult* result, gpointer data) {
        // The label is looked up again below, because the window may have been destroyed while the
        // page was thinking.
        std::unique_ptr<std::pair<Impl*, std::string>> ctx(static_cast<std::pair<Impl*, std::string>*>(data));
        JSCValue* value = page_answer(source, result);
        // A page that fails to answer cannot keep its window open.
        bool allow = !value || jsc_value_to_boolean(value);
        if (value) g_object_unref(value);
        ShellWindow* w = ctx->first->find(ctx->second);
        if (!w) return;
        // Cleared on refusal too, so a later close asks the page afresh.
        w->asking_close = false;
        if (allow) {
            // gtk_window_close raises close-request again, and this flag lets that second pass
            // through.
            w->allow_close = true;
            gtk_window_close(w->window);
        }
    }

    // Returning TRUE keeps the window open and FALSE lets GTK close it. The first request returns
    // TRUE and asks the page; on_close_answer closes the window later if the page agrees.
    static gboolean on_close_request(GtkWindow* window, gpointer data) {
        auto* impl = static_cast<Impl*>(data);
        ShellWindow* w = impl->window_of(window);
        if (!w || w->allow_close) return FALSE;
        // A repeated request waits for the pending answer, unless the web process has stopped
        // responding; then the window closes without one.
        if (w->asking_close) return !webkit_web_view_get_is_web_process_responsive(w->view) ? FALSE : TRUE;
        w->asking_close = true;
        webkit_web_view_call_async_javascript_function(w->view, kAskClose, -1, nullptr, nullptr, nullptr, nullptr,
                                                       on_close_answer, new std::pair<Impl*, std::string>(impl, w->label));
        return TRUE;
    }

    // Erasing the entry frees the ShellWindow, and answers that arrive later find nothing under
    // its label.
    static void on_destroy(GtkWidget* widget, gpointer data) {
        auto* impl = static_cast<Impl*>(data);
        if (ShellWindow* w = impl->window_of(GTK_WINDOW(widget))) impl->windows.erase(w->label);
    }

    // --- quitting ---

    struct QuitQuery {
        // One query is shared by the callbacks of all asked windows. They run on the main thread,
        // so the count needs no lock.
        Impl* impl;
        size_t waiting;
        std::vector<std::string> files;
    };

    static void on_unsaved_answer(GObject* source, GAsyncResult* result, gpointer data) {
        auto* query = static_cast<QuitQuery*>(data);
        // A page that fails adds no files but is still counted below, so one broken page cannot
        // hold up the quit.
        if (JSCValue* value = page_answer(source, result)) {
            gchar* text = jsc_value_to_json(value, 0);
            // Unreadable text gives a value that is not an array, and is passed over.
            Json files = text ? Json::parse(text, nullptr, false) : Json();
            g_free(text);
            g_object_unref(value);
            if (files.is_array())
                for (const auto& f : files)
                    if (f.is_string()) query->files.push_back(f.get<std::string>());
        }
        // With three windows the count goes 2, 1, 0, and only the last answer continues and frees
        // the query.
        if (--query->waiting > 0) return;
        std::unique_ptr<QuitQuery> done(query);
        done->impl->confirm_quit(std::move(done->files));
    }

    static void on_quit_answer(GObject* source, GAsyncResult* result, gpointer data) {
        auto* impl = static_cast<Impl*>(data);
        JSCValue* value = page_answer(source, result);
        // No answer counts as consent, as it does when closing a single window.
        bool quit = !value || jsc_value_to_boolean(value);
        if (value) g_object_unref(value);
        // A refusal clears the flag instead, or later quit requests would be ignored.
        if (quit) impl->close_all();
        else impl->quitting = false;
    }

    void request_quit() {
        // Further requests are ignored while the pages are still being asked.
        if (quitting) return;
        if (windows.empty()) return g_application_quit(G_APPLICATION(app));
        quitting = true;
        // The count is fixed before the first question goes out, since each answer lowers it.
        auto* query = new QuitQuery{this, windows.size(), {}};
        for (const auto& [label, w] : windows)
            webkit_web_view_call_async_javascript_function(w->view, kAskUnsaved, -1, nullptr, nullptr, nullptr, nullptr,
                                                           on_unsaved_answer, query);
    }

    // One confirmation for every window's unsaved files, in the focused window.
    void confirm_quit(std::vector<std::string> files) {
        // With nothing unsaved, the windows close without a question.
        if (files.empty()) return close_all();
        ShellWindow* focused = window_of(gtk_application_get_active_window(app));
        // With no active window, the first by label order is asked.
        if (!focused && !windows.empty()) focused = windows.begin()->second.get();
        // The windows may all have closed while their pages were answering.
        if (!focused) return close_all();
        // WebKit passes only plain values into the page: the list travels as JSON text.
        GVariantDict args;
        g_variant_dict_init(&args, nullptr);
        // A list with the single file a.txt travels as the text ["a.txt"], which kAskQuit parses
        // again.
        g_variant_dict_insert(&args, "files", "s", Json(files).dump().c_str());
        // Brought forward so that the user sees the question, which may concern files of other
        // windows.
        gtk_window_present(focused->window);
        webkit_web_view_call_async_javascript_function(focused->view, kAskQuit, -1, g_variant_dict_end(&args), nullptr,
                                                       nullptr, nullptr, on_quit_answer, this);
    }

    void close_all() {
        // Collected first, because destroying a window runs on_destroy, which erases its map entry
        // and would break a loop over the map.
        std::vector<GtkWindow*> all;
        for (auto& [label, w] : windows) {
            w->allow_close = true;
            all.push_back(w->window);
        }
        // Destroying skips close-request, so no page is asked at this point.
        for (GtkWindow* window : all) gtk_window_destroy(window);
        quitting = false;
    }

    // --- the menu bar ---

    WebKitWebView* active_view() const {
        ShellWindow* w = window_of(gtk_application_get_active_window(app));
        return w ? w->view : nullptr;
    }

    static void editing(GSimpleAction* action, GVariant*, gpointer data) {
        // The keys are the action names from install_menu; an action without an entry here would
        // make at() throw.
        static const std::map<std::string, const char*> kCommands{
            {"undo", WEBKIT_EDITING_COMMAND_UNDO}, {"redo", WEBKIT_EDITING_COMMAND_REDO},
            {"cut", WEBKIT_EDITING_COMMAND_CUT},   {"copy", WEBKIT_EDITING_COMMAND_COPY},
            {"paste", WEBKIT_EDITING_COMMAND_PASTE}, {"select-all", WEBKIT_EDITING_COMMAND_SELECT_ALL}};
        auto* impl = static_cast<Impl*>(data);
        // The command acts on the active window's page, and does nothing when no window is active.
        if (WebKitWebView* view = impl->active_view())
            webkit_web_view_execute_editing_command(view, kCommands.at(g_action_get_name(G_ACTION(action))));
    }

    static void preferences(GSimpleAction*, GVariant*, gpointer data) {
        on_menu_item(kPreferencesItem, static_cast<Impl*>(data)->event_sink());
    }

    static void quit(GSimpleAction*, GVariant*, gpointer data) { static_cast<Impl*>(data)->request_quit(); }

    // Goes through close-request, so the page can still refuse, unlike in close_all.
    static void close_window(GSimpleAction*, GVariant*, gpointer data) {
        if (GtkWindow* w = gtk_application_get_active_window(static_cast<Impl*>(data)->app)) gtk_window_close(w);
    }

    static void minimize(GSimpleAction*, GVariant*, gpointer data) {
        if (GtkWindow* w = gtk_application_get_active_window(static_cast<Impl*>(data)->app)) gtk_window_minimize(w);
    }

    static void about(GSimpleAction*, GVariant*, gpointer data) {
        // Copied into strings because GTK needs text that ends in NUL, which a string_view does
        // not promise.
        std::string name(kProductName), version(kVersion), comments(kDescription);
        gtk_show_about_dialog(gtk_application_get_active_window(static_cast<Impl*>(data)->app), "program-name",
                              name.c_str(), "version", version.c_str(), "comments", comments.c_str(), "modal", TRUE,
                              nullptr);
    }

    void install_menu() {
        static const GActionEntry kActions[] = {
            {"about", about, nullptr, nullptr, nullptr, {}},
            {"preferences", preferences, nullptr, nullptr, nullptr, {}},
            {"quit", quit, nullptr, nullptr, nullptr, {}},
            {"undo", editing, nullptr, nullptr, nullptr, {}},
            {"redo", editing, nullptr, nullptr, nullptr, {}},
            {"cut", editing, nullptr, nullptr, nullptr, {}},
            {"copy", editing, nullptr, nullptr, nullptr, {}},
            {"paste", editing, nullptr, nullptr, nullptr, {}},
            {"select-all", editing, nullptr, nullptr, nullptr, {}},
            {"minimize", minimize, nullptr, nullptr, nullptr, {}},
            {"close-window", close_window, nullptr, nullptr, nullptr, {}},
        };
        // The actions belong to the application, which is why menus and shortcuts name them with
        // the "app." prefix. Each handler receives this Impl as its data.
        g_action_map_add_action_entries(G_ACTION_MAP(app), kActions, G_N_ELEMENTS(kActions), this);
        // Only these three actions get application shortcuts; each list of keys ends with a null.
        const char* prefs[] = {"<Control>comma", nullptr};
        const char* quit_keys[] = {"<Control>q", nullptr};
        const char* close_keys[] = {"<Control>w", nullptr};
        gtk_application_set_accels_for_action(app, "app.preferences", prefs);
        gtk_application_set_accels_for_action(app, "app.quit", quit_keys);
        gtk_application_set_accels_for_action(app, "app.close-window", close_keys);

        std::string about_label = "About " + std::string(kProductName);
        GMenu* about_section = g_menu_new();
        add_item(about_section, about_label.c_str(), "app.about");
        GMenu* prefs_section = g_menu_new();
        add_item(prefs_section, "Preferences\u2026", "app.preferences");
        GMenu* quit_section = g_menu_new();
        add_item(quit_section, "Quit", "app.quit");

        GMenu* history = g_menu_new();
        add_item(history, "Undo", "app.undo", "<Control>z");
        add_item(history, "Redo", "app.redo", "<Shift><Control>z");
        GMenu* clipboard = g_menu_new();
        add_item(clipboard, "Cut", "app.cut", "<Control>x");
        add_item(clipboard, "Copy", "app.copy", "<Control>c");
        add_item(clipboard, "Paste", "app.paste", "<Control>v");
        add_item(clipboard, "Select All", "app.select-all", "<Control>a");

        GMenu* minimize_section = g_menu_new();
        add_item(minimize_section, "Minimize", "app.minimize");
        GMenu* close_section = g_menu_new();
        add_item(close_section, "Close Window", "app.close-window");

        GMenu* bar = g_menu_new();
        std::string product(kProductName);
        // The section pointers are used up by these calls.
        GMenu* app_menu = submenu_of_sections({about_section, prefs_section, quit_section});
        GMenu* edit_menu = submenu_of_sections({history, clipboard});
        GMenu* window_menu = submenu_of_sections({minimize_section, close_section});
        g_menu_append_submenu(bar, product.c_str(), G_MENU_MODEL(app_menu));
        g_menu_append_submenu(bar, "Edit", G_MENU_MODEL(edit_menu));
        g_menu_append_submenu(bar, "Window", G_MENU_MODEL(window_menu));
        // The bar holds its own references to the submenus, so the local ones are dropped.
        g_object_unref(app_menu);
        g_object_unref(edit_menu);
        g_object_unref(window_menu);
        gtk_application_set_menubar(app, G_MENU_MODEL(bar));
        g_object_unref(bar);
    }

    // --- life cycle ---

    static void on_startup(GApplication*, gpointer data) {
        // Runs once, in the main instance and before the first activation: open_window needs the
        // context and session made here. A launch that only hands over does not come this way.
        auto* impl = static_cast<Impl*>(data);
        timeline("gtk-started");
        impl->create_web_context();
        timeline("web-context");
        impl->install_menu();
    }

    static void on_activate(GApplication*, gpointer data) {
        auto* impl = static_cast<Impl*>(data);
        // Activation also comes from a second launch. The main window is then only brought
        // forward, and the started hook runs only if no window was open.
        bool first = impl->windows.empty();
        impl->open_window(main_window_spec());
        if (first && impl->hooks.started) impl->hooks.started(impl->self);
    }

    // A signal from the session ends the application without asking: there is nobody to answer.
    static gboolean on_terminate(gpointer data) {
        static_cast<Impl*>(data)->close_all();
        // Keeps the source alive because run removes it by its id afterwards, and removing a
        // source that is already gone logs an error.
        return G_SOURCE_CONTINUE;
    }
};

// Impl only stores the reference to this object, which is not fully built yet.
WindowShell::WindowShell(Store& store, Hooks hooks, Rendering rendering)
    : impl_(std::make_unique<Impl>(*this, store, std::move(hooks), rendering)) {}

WindowShell::~WindowShell() = default;

int WindowShell::run(int argc, char** argv) {
    timeline("run");
    // Under way while GTK starts and the page loads. A second launch that only hands over to the
    // running instance ends its runs at once when it returns (end_child_processes).
    start_first_refresh(impl_->dispatcher, impl_->store);
    // FALSE leaves a renderer that the user has set in place. It has to be set before GTK starts.
    if (impl_->rendering == Rendering::Software) g_setenv("GSK_RENDERER", "cairo", FALSE);
    // A separate store folder makes a separate instance; otherwise a second launch focuses the first.
    bool own_store = std::getenv("VELLUMORA_DATA_DIR") != nullptr;
    std::string id(kAppId);
    impl_->app = gtk_application_new(id.c_str(), own_store ? G_APPLICATION_NON_UNIQUE : G_APPLICATION_DEFAULT_FLAGS);
    g_signal_connect(impl_->app, "startup", G_CALLBACK(Impl::on_startup), impl_.get());
    g_signal_connect(impl_->app, "activate", G_CALLBACK(Impl::on_activate), impl_.get());
    // GLib delivers these signals through the main loop and not inside a signal handler, so
    // on_terminate may call GTK.
    guint term = g_unix_signal_add(SIGTERM, Impl::on_terminate, impl_.get());
    guint intr = g_unix_signal_add(SIGINT, Impl::on_terminate, impl_.get());
    // Blocks until the application ends, which GTK brings about when its last window is gone.
    int status = g_application_run(G_APPLICATION(impl_->app), argc, argv);
    // Both sources hold a pointer to the Impl, so they are removed before the caller can destroy
    // it.
    g_source_remove(term);
    g_source_remove(intr);
    return status;
}

// Needs a running application, because open_window uses the web context made at startup.
void WindowShell::open_repo_window(const std::string& repo_id, const std::string& display_name) {
    impl_->open_window(repo_window_spec(repo_id, display_name));
}

void WindowShell::emit(std::string_view event, const Json& payload) {
    // Built once and run in each window's page.
    const std::string script = event_script(event, payload);
    for (const auto& [label, w] : impl_->windows)
        webkit_web_view_evaluate_javascript(w->view, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
}

void WindowShell::request_quit() { impl_->request_quit(); }

// Null until run has created the application.
GtkApplication* WindowShell::application() const { return impl_->app; }

// Null when no window has this label; the view belongs to its window, so the pointer must not be
// kept past a close.
WebKitWebView* WindowShell::view(const std::string& label) const {
    ShellWindow* w = impl_->find(label);
    return w ? w->view : nullptr;
}

size_t WindowShell::window_count() const { return impl_->windows.size(); }

} // namespace vm::shell
