// Drives the real window shell under Xvfb: page load, bridge round trips, a fetch's progress and its
// cancelling, quick open, a second window, the "menu-preferences" event in every window, the close and quit
// guards, and screenshots.
// Prints PASS/FAIL lines; the exit status is the number of failures.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "shell/gtk/window_shell.hpp"
#include "shell/store.hpp"

using namespace vm::shell;
using vm::Json;

namespace {

// A global, so that the captureless lambdas handed to GLib can count failures through check.
int failures = 0;

void check(bool ok, const std::string& what, const std::string& detail = {}) {
    std::printf("%s %s%s%s\n", ok ? "PASS" : "FAIL", what.c_str(), detail.empty() ? "" : ": ", detail.c_str());
    // Flushed line by line, so the results so far survive a crash or a kill even when stdout is a
    // pipe.
    std::fflush(stdout);
    if (!ok) ++failures;
}

using Then = std::function<void(const Json&)>;

// Runs an async function body in the page; the answer comes back as JSON (null on a script error).
void in_page(WebKitWebView* view, const std::string& body, Then then) {
    // The length -1 marks the body as NUL-terminated. The null world name runs it in the page's
    // own script world, where window.__smoke and the message handlers can be seen by the later
    // scripts too.
    webkit_web_view_call_async_javascript_function(
        view, body.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            // Takes back the callback allocated for this call, so it is freed once it has run.
            std::unique_ptr<Then> next(static_cast<Then*>(data));
            GError* error = nullptr;
            JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error);
            Json answer;
            if (value) {
                gchar* text = jsc_value_to_json(value, 0);
                // Parsing without exceptions, because one thrown here would have to pass through
                // GLib's C frames.
                answer = text ? Json::parse(text, nullptr, false) : Json();
                g_free(text);
                g_object_unref(value);
            } else {
                // The answer stays null after this, so the next step still runs and its check
                // reports the failure.
                std::printf("script error: %s\n", error ? error->message : "?");
                g_clear_error(&error);
            }
            (*next)(answer);
        },
        new Then(std::move(then)));
}

// Runs fn once from the main loop after the delay. Nothing blocks meanwhile, so the windows go on
// loading and painting. The heap copy of fn is freed after its call.
void after(unsigned ms, std::function<void()> fn) {
    g_timeout_add_once(ms, [](gpointer data) {
        std::unique_ptr<std::function<void()>> f(static_cast<std::function<void()>*>(data));
        (*f)();
    }, new std::function<void()>(std::move(fn)));
}

// Defines call(), to be put in front of a script that needs it. The bridge answers in JSON text
// both ways: a resolved promise becomes { ok: value } and a rejected one { err: value }, parsed
// from the error's message. A command without a result gives { ok: null }.
const char* kInvoke = R"JS(
const call = async (cmd, args) => {
  try { return { ok: JSON.parse(await window.webkit.messageHandlers.vellumora.postMessage({ cmd, args })) }; }
  catch (e) { return { err: JSON.parse(e.message) }; }
};
)JS";

// Guards that record what the shell asks; the test flips their answers.
const char* kGuards = R"JS(
window.__smoke = { events: 0, closeAsked: 0, allowClose: false, allowQuit: false, quitFiles: null };
window.addEventListener('vellumora:menu-preferences', (e) => { if (e.detail === null) window.__smoke.events++; });
window.__vellumoraShell = {
  closeRequested: async () => { window.__smoke.closeAsked++; return window.__smoke.allowClose; },
  unsavedFiles: () => [location.search || 'main'],
  confirmQuit: async (files) => { window.__smoke.quitFiles = files; return window.__smoke.allowQuit; },
};
return true;
)JS";

// Registers the repository and reloads, so that the page opens it; no background fetch may take the
// remote's objects before the fetch under test.
const char* kOpenRepository = R"JS(
const repo = (await call('add_repo', { path: REPO })).ok;
const set = (key, value) => window.webkit.messageHandlers.vellumoraShell.postMessage({ op: 'store_set', key, value });
await set('settings', { auto_fetch: false });
await set('repos', [repo]);
setTimeout(() => location.reload(), 0);
return repo !== undefined;
)JS";

// Defines until(), which polls every 50 ms and returns the first truthy value, or null after 30
// seconds. The scripts go on from null with "?.", so a missing element ends in a failed check and
// not in a script error.
const char* kUntil = R"JS(
const until = async (found, ms = 30000) => {
  for (const end = Date.now() + ms; Date.now() < end; await new Promise((r) => setTimeout(r, 50))) {
    const value = found();
    if (value) return value;
  }
  return null;
};
)JS";

// The user's "Fetch only" once the splash has gone, followed until the operation strip shows a
// percentage.
const char* kStartFetch = R"JS(
await until(() => !document.querySelector('.splash'));
window.__progress = [];
window.addEventListener('vellumora:progress', (e) => window.__progress.push(e.detail));
const options = await until(() => document.querySelector('button[aria-label="Update options"]'));
options?.click();
const fetchOnly = await until(() => [...document.querySelectorAll('[role="menu"] button')].find((b) => b.textContent.includes('Fetch only')));
fetchOnly?.click();
const strip = await until(() => {
  const s = document.querySelector('[data-operation-progress]');
  return s && /\d+%/.test(s.textContent) ? s : null;
});
return strip?.textContent ?? null;
)JS";

// Reads window.__progress, which kStartFetch fills, so both scripts must run in the same page
// load. The set of operation ids shows whether all the events belong to one fetch: its size has to
// be 1.
const char* kCancelFetch = R"JS(
document.querySelector('[data-operation-progress] button')?.click();
const told = await until(() => [...document.querySelectorAll('[role="status"]')].some((t) => t.textContent.includes('Cancelled')));
const ended = await until(() => !document.querySelector('[data-operation-progress]'));
const events = window.__progress;
return { told, ended, events: events.length, operations: new Set(events.map((e) => e.operation_id)).size,
         percents: events.filter((e) => e.percent !== null).length };
)JS";

// Quick open in the window: the palette ranks in workers (loaded from the application's origin under
// its content-security policy), none of which fails, and lists the file typed.
const char* kQuickOpen = R"JS(
const Native = window.Worker;
const workers = { made: 0, errors: 0 };
window.Worker = class extends Native {
  constructor(...args) {
    super(...args);
    workers.made++;
    this.addEventListener('error', () => workers.errors++);
  }
};
window.dispatchEvent(new KeyboardEvent('keydown', { key: 'p', code: 'KeyP', ctrlKey: true, bubbles: true }));
const field = await until(() => document.querySelector('[data-quick-open] [contenteditable]'));
field?.focus();
document.execCommand('insertText', false, 'readme');
const first = await until(() => document.querySelector('[data-quick-open-count]')?.dataset.query === 'readme' &&
                                document.querySelector('[data-quick-open] [role="option"]')?.dataset.path);
// A worker that cannot load says so in an event of its own.
await new Promise((r) => setTimeout(r, 300));
field?.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true }));
window.Worker = Native;
return { first, ...workers };
)JS";

// The run as a chain of steps, each started from the callback of the one before, because every
// answer arrives through the main loop. Page loads drive two of the links: the main window's load
// starts the first step and its reload the fetch, and the second window's load lets
// wait_for_second go on. The object must outlive the loop, since the callbacks hold this.
struct Smoke {
    WindowShell* shell = nullptr;
    std::string repo;
    std::string screenshot;
    std::string progress_screenshot;
    int main_loads = 0;
    bool second_loaded = false;

    WebKitWebView* main() const { return shell->view("main"); }
    // The label is "repo-" followed by the repoId that open_second passes.
    WebKitWebView* second() const { return shell->view("repo-abc123"); }

    void main_loaded() {
        // The first load makes the round trips and ends by reloading the page; the load after that
        // finds the repository open. Any further reload would start the fetch step again.
        if (++main_loads == 1) start();
        else fetch_with_progress();
    }

    void start() {
        // The path goes in as dumped JSON, which is also a valid script literal, so quotes or
        // backslashes in it cannot break the script.
        in_page(main(), "const REPO = " + Json(repo).dump() + ";\n" + kInvoke + R"JS(
            return { status: await call('get_status', { repoPath: REPO }),
                     unknown: await call('no_such_command', {}),
                     refused: await call('reveal_path', { path: 'https://example.com' }),
                     badArgs: await call('get_log', { repoPath: REPO, limit: -1, allBranches: false }),
                     store: JSON.parse(await window.webkit.messageHandlers.vellumoraShell.postMessage({ op: 'store_set', key: 'smoke', value: [1, 'two'] })),
                     origin: location.origin,
                     malformed: await window.webkit.messageHandlers.vellumora.postMessage('just text').then(() => 'resolved', (e) => JSON.parse(e.message)),
                     styled: document.styleSheets.length > 0 && [...document.styleSheets].every((sheet) => sheet.cssRules.length > 0) };
        )JS",
                [this](const Json& r) { round_trips(r); });
    }

    void round_trips(const Json& r) {
        check(r.is_object() && r["status"].contains("ok") && r["status"]["ok"].is_object(), "pool command resolves", r.dump());
        // A missing field falls back to null, which never equals the expected object, so it fails
        // the check.
        check(r.value("unknown", Json()) == Json({{"err", "Command no_such_command not found"}}), "unknown command rejects with its text");
        check(r.value("refused", Json()) == Json({{"err", "Expected a local filesystem path."}}), "main-thread command rejects with its text");
        check(r["badArgs"].contains("err") && r["badArgs"]["err"].is_string() &&
                  r["badArgs"]["err"].get<std::string>().starts_with("invalid args `limit`"),
              "bad arguments reject", r.value("badArgs", Json()).dump());
        // Null is the passing answer here, so the fallback is 1: a missing field must not look
        // like success.
        check(r.value("store", Json(1)).is_null(), "store request answers");
        check(r.value("malformed", "") == "Malformed bridge request", "a malformed request rejects", r.value("malformed", Json()).dump());
        check(r.value("styled", false) == true, "the page's style sheets apply");
        check(r.value("origin", "") == "vellumora://app", "page served from the application's origin", r.value("origin", ""));
        in_page(main(), "const REPO = " + Json(repo).dump() + ";\n" + kInvoke + kOpenRepository, [this](const Json& r) {
            // On success nothing is started from here. The script has set a timer to reload the
            // page, after its own answer is returned, and main_loaded carries on from that load.
            if (r != Json(true)) check(false, "the repository is registered", r.dump()), finish();
        });
    }

    // In the page the shell reloaded with the repository open: progress events reach this window
    // while the fetch runs, and Cancel (cancel_operation) ends it with the "Cancelled" error.
    void fetch_with_progress() {
        in_page(main(), std::string(kUntil) + kStartFetch, [this](const Json& label) {
            check(label.is_string(), "the operation strip shows a percentage", label.dump());
            // Taken before the cancel, because the strip with its percentage is gone once the
            // fetch has ended.
            take_screenshot(progress_screenshot, [this] {
                in_page(main(), std::string(kUntil) + kCancelFetch, [this](const Json& r) {
                    check(r.value("events", 0) > 0 && r.value("operations", 0) == 1 && r.value("percents", 0) > 0,
                          "progress events of the one operation reach the window", r.dump());
                    check(r.value("told", false) == true && r.value("ended", false) == true,
                          "cancel ends the fetch with \"Cancelled\"", r.dump());
                    quick_open();
                });
            });
        });
    }

    void quick_open() {
        in_page(main(), std::string(kUntil) + kQuickOpen, [this](const Json& r) {
            // The fallback of 1 for errors makes an answer without that field fail.
            check(r.value("first", "") == "README.md" && r.value("made", 0) > 0 && r.value("errors", 1) == 0,
                  "quick open ranks in workers", r.dump());
            open_second();
        });
    }

    void open_second() {
        in_page(main(), std::string(kInvoke) + "return await call('open_repo_window', { repoId: 'abc123', displayName: 'demo' });",
                [this](const Json& r) {
                    check(r == Json({{"ok", nullptr}}), "open_repo_window resolves", r.dump());
                    wait_for_second(0);
                });
    }

    void wait_for_second(int tries) {
        if (!second_loaded) {
            // At 50 ms a try, this gives the window about 10 seconds to load. Without it the later
            // steps could not go on, so the run ends here.
            if (tries > 200) return check(false, "second window loads"), finish();
            return after(50, [this, tries] { wait_for_second(tries + 1); });
        }
        // Asks for the same id under another name: the count has to stay at 2 and the title has to
        // keep "demo", not "other".
        in_page(main(), std::string(kInvoke) + "return await call('open_repo_window', { repoId: 'abc123', displayName: 'other' });",
                [this](const Json&) {
                    check(shell->window_count() == 2, "the same repository focuses its window");
                    const char* title = gtk_window_get_title(GTK_WINDOW(gtk_widget_get_root(GTK_WIDGET(second()))));
                    check(std::string(title) == "Vellumora \u2014 demo", "repository window keeps its first title", title);
                    // The guards go into both pages before the action is activated, since they
                    // hold the listener that counts its events.
                    in_page(main(), kGuards, [this](const Json&) {
                        in_page(second(), kGuards, [this](const Json&) { preferences(); });
                    });
                });
    }

    void preferences() {
        // The action is activated on the application, not on a window, and has to show up in each
        // page exactly once.
        g_action_group_activate_action(G_ACTION_GROUP(shell->application()), "preferences", nullptr);
        after(500, [this] {
            in_page(main(), "return window.__smoke.events;", [this](const Json& a) {
                // Nested, with the first answer copied into the callback, so that both counts are
                // at hand for one check.
                in_page(second(), "return window.__smoke.events;", [this, a](const Json& b) {
                    check(a == 1 && b == 1, "menu-preferences reaches every window", a.dump() + " " + b.dump());
                    take_screenshot(screenshot, [this] { close_guard(); });
                });
            });
        });
    }

    // Taken while the main loop runs, so the windows keep painting; retried until the page area
    // shows something, since software GL on a loaded machine can take seconds for a first frame.
    void take_screenshot(const std::string& path, std::function<void()> next) {
        // Tries up to 60 times, half a second apart. The path arrives as $0, so it needs no
        // quoting of its own. A try passes when the root window was captured and a 1000x600 area,
        // starting 40 pixels down, holds at least 8 different colours; a blank page holds fewer
        // and is tried again.
        const char* script =
            "for i in $(seq 60); do import -window root \"$0\" &&"
            " [ \"$(convert \"$0\" -crop 1000x600+0+40 +repage -format %k info:)\" -ge 8 ] && exit 0; sleep 0.5; done; exit 1";
        const char* argv[] = {"sh", "-c", script, path.c_str(), nullptr};
        GPid pid;
        GError* error = nullptr;
        // The child must be left unreaped, because the child watch below collects its exit status
        // itself.
        if (!g_spawn_async(nullptr, const_cast<char**>(argv), nullptr,
                           GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD), nullptr, nullptr, &pid, &error)) {
            check(false, "screenshot taken", error->message);
            g_error_free(error);
            // The chain goes on without the picture, so the remaining checks still run.
            return next();
        }
        g_child_watch_add(pid, [](GPid pid, gint status, gpointer data) {
            // The next step runs whether or not the picture passed; its heap copy is freed
            // afterwards.
            std::unique_ptr<std::function<void()>> then(static_cast<std::function<void()>*>(data));
            g_spawn_close_pid(pid);
            check(g_spawn_check_wait_status(status, nullptr), "the page is painted");
            (*then)();
        }, new std::function<void()>(std::move(next)));
    }

    void close_guard() {
        // Goes through the window's close request, as the user's close would, so the page's
        // closeRequested gets to answer; allowClose is still false.
        gtk_window_close(GTK_WINDOW(gtk_widget_get_root(GTK_WIDGET(second()))));
        after(500, [this] {
            check(shell->window_count() == 2, "the page can refuse a close");
            shell->request_quit();
            // Time for the shell to gather the unsaved files of both pages and put its question.
            after(800, [this] {
                check(shell->window_count() == 2, "quit asks first and can be refused");
                in_page(main(), "return window.__smoke.quitFiles;", [this](const Json& a) {
                    in_page(second(), "return window.__smoke.quitFiles;", [this, a](const Json& b) {
                        // Asked once, in the focused window, with the files of both.
                        Json files = a.is_null() ? b : a;
                        // True when exactly one page was asked. With a = ["main", "?repo=abc123"]
                        // and b = null it is true; if both pages had recorded a list, it would be
                        // false.
                        bool once = a.is_null() != b.is_null();
                        // Either order will do. The main page reports "main" because its address
                        // has no query, the other page its own query.
                        check(once && (files == Json::array({"main", "?repo=abc123"}) ||
                                       files == Json::array({"?repo=abc123", "main"})),
                              "quit confirms once with every window's unsaved files", a.dump() + " " + b.dump());
                        allow_and_quit();
                    });
                });
            });
        });
    }

    // Turns the answers around in both pages first, then closes the second window and quits with
    // only the main one left, so a normal end of run() follows.
    void allow_and_quit() {
        const char* allow = "window.__smoke.allowClose = true; window.__smoke.allowQuit = true; return true;";
        in_page(main(), allow, [this, allow](const Json&) {
            in_page(second(), allow, [this](const Json&) {
                gtk_window_close(GTK_WINDOW(gtk_widget_get_root(GTK_WIDGET(second()))));
                after(500, [this] {
                    check(shell->window_count() == 1, "an allowed close closes the window");
                    shell->request_quit(); // the application ends with its last window
                });
            });
        });
    }

    // Used when a step cannot go on. It ends the process with status 1, whatever the count of
    // failures, and does not return to main.
    void finish() { std::exit(1); }
};

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: shell_smoke REPO SCREENSHOT.png\n", stderr);
        return 2;
    }
    Smoke smoke;
    smoke.repo = argv[1];
    smoke.screenshot = argv[2];
    // The fetch picture goes next to the one named on the command line.
    smoke.progress_screenshot = (std::filesystem::path(argv[2]).parent_path() / "progress.png").string();
    Store store(data_dir() / kStoreFileName);
    WindowShell::Hooks hooks;
    // Called for every finished load, reloads included. It refers to smoke, which is declared
    // before the shell and so outlives it.
    hooks.page_loaded = [&](const std::string& label, WebKitWebView*) {
        if (label == "main") smoke.main_loaded();
        else if (label == "repo-abc123") smoke.second_loaded = true;
    };
    WindowShell shell(store, hooks);
    // Has to be set before run(), since the steps reach the windows through this pointer.
    smoke.shell = &shell;
    // A chain whose next callback never comes would leave the loop running for good; after 90
    // seconds this turns it into a failure.
    g_timeout_add_once(90000, [](gpointer) {
        check(false, "finished in time");
        std::exit(1);
    }, nullptr);
    // Only the program's name is passed on; the repository and the picture path are this test's
    // own arguments.
    char* args[] = {argv[0], nullptr};
    int status = shell.run(1, args);
    // Reached only when the loop ends by itself, which the allowed quit brings about; the other
    // ways out call std::exit.
    check(status == 0 && shell.window_count() == 0, "the application ends with its last window");
    store.flush();
    return failures;
}
