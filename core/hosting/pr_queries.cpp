/*
 * Asks gh for pull requests and turns its answers into plain structs. pr_list and pr_view request
 * JSON fields, which parse_pr_list and parse_pr_detail read through small helpers that fall back
 * to a default when a value is missing or of another type; pr_files takes diff text, which
 * split_pr_diff cuts up line by line. Check results of two different shapes go through read_check
 * first, so summary and counts work on the same four statuses. The to_json methods give the
 * structs their outgoing shape.
 */
#include "core/hosting/pr_queries.hpp"

#include <algorithm>
#include <limits>

#include "core/hosting/gh.hpp"

namespace vm {

namespace {

// The names read_pull_request looks up. A name that is read but not requested here gives its
// default without any error, so list and reader must change together; the same holds for
// kViewFields and parse_pr_detail.
constexpr std::string_view kListFields = "number,title,author,headRefName,baseRefName,state,isDraft,reviewDecision,statusCheckRollup";
constexpr std::string_view kViewFields =
    "number,title,body,author,headRefName,baseRefName,state,isDraft,reviewDecision,mergeable,mergeStateStatus,"
    "additions,deletions,commits,comments,reviews,reviewRequests,statusCheckRollup,url,headRefOid";

// --- tolerant field readers: a missing field or one of another type gives the default ---

const Json* field(const Json& v, const char* key) {
    // The pointer returned leads into v and is valid only while v lives unchanged.
    if (!v.is_object()) return nullptr;
    auto it = v.find(key);
    return it == v.end() ? nullptr : &*it;
}

std::optional<std::string> string_field(const Json& v, const char* key) {
    const Json* f = field(v, key);
    if (!f || !f->is_string()) return std::nullopt;
    return f->get<std::string>();
}

std::string text(const Json& v, const char* key) { return string_field(v, key).value_or(""); }

// An empty string counts as absent, so to_json writes null for it instead of an empty text.
std::optional<std::string> nonempty_text(const Json& v, const char* key) {
    auto s = string_field(v, key);
    if (s && s->empty()) return std::nullopt;
    return s;
}

std::int64_t integer(const Json& v, const char* key, std::int64_t fallback) {
    const Json* f = field(v, key);
    if (!f || !f->is_number_integer()) return fallback;
    // A larger unsigned value would not fit the signed result: 9223372036854775808 is one above
    // the limit and gives the fallback.
    if (f->is_number_unsigned() && f->get<std::uint64_t>() > std::numeric_limits<std::int64_t>::max()) return fallback;
    return f->get<std::int64_t>();
}

bool boolean(const Json& v, const char* key) {
    const Json* f = field(v, key);
    return f && f->is_boolean() && f->get<bool>();
}

std::string login(const Json& v, const char* key) {
    const Json* f = field(v, key);
    // A null author is not an object, so text gives an empty string for it too.
    return f ? text(*f, "login") : "";
}

const Json& array(const Json& v, const char* key) {
    // Static, because a reference is returned and must outlive the call; a found array is returned
    // as a reference into v.
    static const Json empty = Json::array();
    const Json* f = field(v, key);
    return f && f->is_array() ? *f : empty;
}

Json nullable(const std::optional<std::string>& s) { return s ? Json(*s) : Json(nullptr); }

Result<Json> parse_json(std::string_view text) {
    // Json::parse throws on invalid input; the exception ends here and goes on as a Result error.
    try {
        return Json::parse(text);
    } catch (const Json::exception& e) {
        return fail(GitError::parse(e.what()));
    }
}

std::string commit_status(std::string_view state) {
    if (state == "SUCCESS") return "pass";
    if (state == "PENDING" || state == "EXPECTED") return "pending";
    // Any other state counts as failed, a missing one included.
    return "fail";
}

std::string check_run_status(const Json& entry) {
    // Until a run is completed its conclusion is not looked at. A completed run with a conclusion
    // not listed below, or with none, counts as failed.
    if (text(entry, "status") != "COMPLETED") return "pending";
    const auto conclusion = text(entry, "conclusion");
    if (conclusion == "SUCCESS" || conclusion == "NEUTRAL") return "pass";
    if (conclusion == "SKIPPED") return "skip";
    return "fail";
}

std::vector<PrCheck> read_checks(const Json& pr) {
    std::vector<PrCheck> checks;
    for (const auto& entry : array(pr, "statusCheckRollup")) checks.push_back(read_check(entry));
    return checks;
}

std::vector<std::string> review_requests(const Json& pr) {
    std::vector<std::string> names;
    for (const auto& r : array(pr, "reviewRequests")) {
        // Users have a login; teams a slug or a name.
        auto name = string_field(r, "login");
        // The first key that holds a string wins; an entry with none of the three is left out.
        if (!name) name = string_field(r, "slug");
        if (!name) name = string_field(r, "name");
        if (name) names.push_back(std::move(*name));
    }
    return names;
}

PullRequest read_pull_request(const Json& pr) {
    // The values fill PullRequest by position, so this order must follow its declaration; two
    // swapped strings would still compile.
    return {integer(pr, "number", 0),
            text(pr, "title"),
            login(pr, "author"),
            text(pr, "headRefName"),
            text(pr, "baseRefName"),
            text(pr, "state"),
            boolean(pr, "isDraft"),
            nonempty_text(pr, "reviewDecision"),
            checks_summary(read_checks(pr))};
}

std::int64_t count_of(const std::vector<PrCheck>& checks, std::initializer_list<std::string_view> statuses) {
    return std::ranges::count_if(checks, [&](const PrCheck& c) { return std::ranges::find(statuses, c.status) != statuses.end(); });
}

// --- diff splitting ---

struct DiffLines {
    std::string_view rest;
    // The next line without its line feed (and a carriage return before it); false at the end.
    bool next(std::string_view& line) {
        if (rest.empty()) return false;
        auto lf = rest.find('\n');
        line = rest.substr(0, lf);
        rest.remove_prefix(lf == std::string_view::npos ? rest.size() : lf + 1);
        // A carriage return is dropped only as part of a line ending; on a last line without a
        // line feed it stays.
        if (lf != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
        return true;
    }
};

void read_header_line(PrFile& file, std::string_view line) {
    // Either prefix is six characters long. The "+++" line comes second and wins, so a rename
    // keeps the new path; for a deleted file "+++ /dev/null" does not match and the old path
    // stays.
    if (!line.starts_with("--- a/") && !line.starts_with("+++ b/")) return;
    const auto rest = line.substr(6);
    if (rest != "/dev/null") file.path = rest;
}

} // namespace

Json PullRequest::to_json() const {
    return Json{{"number", number}, {"title", title}, {"author", author}, {"head", head}, {"base", base},
                {"state", state}, {"is_draft", is_draft}, {"review_decision", nullable(review_decision)},
                {"checks", nullable(checks)}};
}

Json PrCheck::to_json() const { return Json{{"name", name}, {"status", status}, {"url", url}}; }
Json PrComment::to_json() const { return Json{{"author", author}, {"body", body}, {"created_at", created_at}}; }
Json PrReview::to_json() const { return Json{{"author", author}, {"state", state}, {"body", body}}; }

Json PrDetail::to_json() const {
    return Json{{"number", number},
                {"title", title},
                {"body", body},
                {"author", author},
                {"head", head},
                {"head_oid", head_oid},
                {"base", base},
                {"state", state},
                {"review_decision", nullable(review_decision)},
                {"mergeable", nullable(mergeable)},
                {"merge_state_status", nullable(merge_state_status)},
                {"additions", additions},
                {"deletions", deletions},
                {"commits", commits},
                {"url", url},
                {"checks", nullable(checks)},
                {"checks_list", json_of(checks_list)},
                {"checks_pass", checks_pass},
                {"checks_fail", checks_fail},
                {"checks_pending", checks_pending},
                {"review_requests", review_requests},
                {"comments", json_of(comments)},
                {"reviews", json_of(reviews)}};
}

Json PrFile::to_json() const {
    return Json{{"path", path}, {"additions", additions}, {"deletions", deletions}, {"patch", patch}};
}

PrCheck read_check(const Json& entry) {
    // An entry with context "ci" and state "EXPECTED" becomes name "ci" with status "pending".
    if (field(entry, "context"))
        return {text(entry, "context"), commit_status(text(entry, "state")), text(entry, "targetUrl")};
    return {text(entry, "name"), check_run_status(entry), text(entry, "detailsUrl")};
}

std::optional<std::string> checks_summary(const std::vector<PrCheck>& checks) {
    if (checks.empty()) return std::nullopt;
    auto any = [&](std::string_view s) { return std::ranges::any_of(checks, [&](const PrCheck& c) { return c.status == s; }); };
    if (any("fail")) return "fail";
    if (any("pending")) return "pending";
    return "pass"; // skipped checks count as passed
}

Result<std::vector<PullRequest>> parse_pr_list(std::string_view json) {
    auto value = parse_json(json);
    if (!value) return fail(std::move(value.error()));
    std::vector<PullRequest> list;
    // Valid JSON that is not an array gives an empty list, not an error.
    if (value->is_array())
        for (const auto& pr : *value) list.push_back(read_pull_request(pr));
    return list;
}

Result<PrDetail> parse_pr_detail(std::string_view json, std::int64_t asked) {
    auto value = parse_json(json);
    if (!value) return fail(std::move(value.error()));
    const Json& pr = *value;
    PrDetail d;
    // The number asked for stands in when the answer has none.
    d.number = integer(pr, "number", asked);
    d.title = text(pr, "title");
    d.body = text(pr, "body");
    d.author = login(pr, "author");
    d.head = text(pr, "headRefName");
    d.head_oid = text(pr, "headRefOid");
    d.base = text(pr, "baseRefName");
    d.state = text(pr, "state");
    d.review_decision = nonempty_text(pr, "reviewDecision");
    d.mergeable = nonempty_text(pr, "mergeable");
    d.merge_state_status = nonempty_text(pr, "mergeStateStatus");
    d.additions = integer(pr, "additions", 0);
    d.deletions = integer(pr, "deletions", 0);
    d.commits = static_cast<std::int64_t>(array(pr, "commits").size());
    d.url = text(pr, "url");
    d.checks_list = read_checks(pr);
    d.checks = checks_summary(d.checks_list);
    // Skipped checks are counted as passed, matching checks_summary, so the three counts add up to
    // the size of the list: one pass, one skip and one fail give 2, 1 and 0.
    d.checks_pass = count_of(d.checks_list, {"pass", "skip"});
    d.checks_fail = count_of(d.checks_list, {"fail"});
    d.checks_pending = count_of(d.checks_list, {"pending"});
    d.review_requests = review_requests(pr);
    for (const auto& c : array(pr, "comments")) d.comments.push_back({login(c, "author"), text(c, "body"), text(c, "createdAt")});
    // Reviews without a state are dropped.
    for (const auto& r : array(pr, "reviews"))
        if (auto state = text(r, "state"); !state.empty()) d.reviews.push_back({login(r, "author"), std::move(state), text(r, "body")});
    return d;
}

std::vector<PrFile> split_pr_diff(std::string_view diff) {
    std::vector<PrFile> files; // the last one is the file being read
    bool in_hunks = false;
    DiffLines lines{diff};
    for (std::string_view line; lines.next(line);) {
        if (line.starts_with("diff --git ")) {
            const auto rest = line.substr(11);
            // From "a/old.txt b/new.txt" this takes "new.txt". It is a first value that the "---"
            // and "+++" lines may replace, and the only one for files without them, such as binary
            // files or pure renames.
            const auto b = rest.rfind(" b/");
            files.push_back({b == std::string_view::npos ? "" : std::string(rest.substr(b + 3)), 0, 0, {}});
            // The new file starts with header lines again; without the reset its "---" and "+++"
            // lines would be counted as changes.
            in_hunks = false;
        }
        if (files.empty()) continue; // text before the first file
        PrFile& file = files.back();
        // The "diff --git" line lands here as well, so each patch starts with its own header.
        file.patch.append(line).push_back('\n');
        if (!in_hunks) {
            // The first "@@" ends the header and is itself not counted.
            if (line.starts_with("@@")) in_hunks = true;
            else read_header_line(file, line);
        } else if (line.starts_with('+')) {
            ++file.additions;
        } else if (line.starts_with('-')) {
            // Inside hunks only the first character counts: removing the text "-- a/x" shows as
            // "--- a/x", which is a deletion here and not a path.
            ++file.deletions;
        }
    }
    return files;
}

Result<std::vector<PullRequest>> pr_list(Runner& gh, const std::string& repo) {
    // Without a state option gh lists open pull requests only; those beyond 50 are cut off.
    auto out = run_gh(gh, repo, {"pr", "list", "--limit", "50", "--json", std::string(kListFields)});
    if (!out) return fail(std::move(out.error()));
    return parse_pr_list(*out);
}

Result<PrDetail> pr_view(Runner& gh, const std::string& repo, std::int64_t number) {
    auto n = pr_number_arg(number);
    if (!n) return fail(std::move(n.error()));
    auto out = run_gh(gh, repo, {"pr", "view", *n, "--json", std::string(kViewFields)});
    if (!out) return fail(std::move(out.error()));
    return parse_pr_detail(*out, number);
}

Result<std::vector<PrFile>> pr_files(Runner& gh, const std::string& repo, std::int64_t number) {
    auto n = pr_number_arg(number);
    if (!n) return fail(std::move(n.error()));
    auto out = run_gh(gh, repo, {"pr", "diff", *n});
    if (!out) return fail(std::move(out.error()));
    return split_pr_diff(*out);
}

} // namespace vm
