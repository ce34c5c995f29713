/*
 * Searches a worktree through `git grep` and turns the raw output into hits, while git still runs
 * and again once it has ended. The growing output goes to a GrepReader, whose return value tells
 * the runner to stop git once the hit cap is passed. HitBatches sends the hits read so far as
 * events, but the returned result is parsed afresh from the final output, so it is complete
 * whatever was streamed. A search under a key runs inside a CancelScope, which is how a newer one
 * ends it.
 */
#include "core/files/search.hpp"

#include <optional>

#include "core/git/cancel.hpp"
#include "core/git/events.hpp"
#include "core/git/text.hpp"

namespace vm {

namespace {

// The first `max` characters (not bytes) of UTF-8 text.
std::string_view first_chars(std::string_view s, std::size_t max) {
    std::size_t chars = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if ((static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) continue; // continuation byte
        // With max 400, the first byte of character 401 finds chars at 400 and the text is cut
        // just before it, so no character is split.
        if (chars++ == max) return s.substr(0, i);
    }
    return s;
}

// Both views point into the line that was split and are good only while that string lives.
struct HitLine {
    std::string_view path;
    std::uint32_t line;
    std::string_view text;
};

// One line of `grep -n -z` output: path NUL line NUL text; nullopt when it is not one.
std::optional<HitLine> split_hit(std::string_view line) {
    const auto path_end = line.find('\0');
    if (path_end == std::string_view::npos) return std::nullopt;
    const auto number_end = line.find('\0', path_end + 1);
    if (number_end == std::string_view::npos) return std::nullopt;
    const auto number = parse_u32(line.substr(path_end + 1, number_end - path_end - 1));
    if (!number) return std::nullopt;
    return HitLine{line.substr(0, path_end), *number, line.substr(number_end + 1)};
}

} // namespace

Json GrepHit::to_json() const { return Json{{"path", path}, {"line", line}, {"text", text}}; }

Json GrepResult::to_json() const {
    Json list = Json::array();
    for (const auto& h : hits) list.push_back(h.to_json());
    return Json{{"hits", std::move(list)}, {"truncated", truncated}, {"files", files}};
}

Argv grep_args(const GrepQuery& q) {
    // One hit past the cap shows it was reached, so no file needs more.
    Argv args = {"grep", "--no-color", "-I", "-n", "-z", "--max-count=" + std::to_string(kMaxGrepHits + 1),
                 "--untracked", "--exclude-standard"};
    if (!q.case_sensitive) args.push_back("-i");
    args.push_back(q.regex ? "-E" : "-F");
    if (q.whole_word) args.push_back("-w");
    // The -e keeps a text that begins with a dash from being read as an option.
    args.insert(args.end(), {"-e", q.text, "--"});
    return args;
}

// Each call must pass the same output, grown only at its end, because scanned_ is an offset into
// it. An unfinished last line waits for a later call.
bool GrepReader::operator()(std::string_view out) {
    for (auto end = out.find('\n', scanned_); end != std::string_view::npos && !result_.truncated;
         end = out.find('\n', scanned_)) {
        add(out.substr(scanned_, end - scanned_));
        scanned_ = end + 1;
    }
    return result_.truncated;
}

void GrepReader::finish(std::string_view out) {
    if (!(*this)(out) && scanned_ < out.size()) add(out.substr(scanned_));
    scanned_ = out.size();
}

// Git's output is read here as raw bytes while it grows; a hit's texts must be valid UTF-8 at once.
void GrepReader::add(std::string_view raw) {
    if (raw.empty()) return;
    // Checked before the new hit is stored: 2000 hits alone are not truncated, a further line
    // makes them so.
    if (result_.hits.size() == kMaxGrepHits) {
        result_.truncated = true;
        return;
    }
    const std::string line = lossy_utf8(raw);
    const auto hit = split_hit(line);
    if (!hit) return;
    // Counts changes of path, which relies on a file's hits coming in one run: a, a, b gives 2.
    if (result_.hits.empty() || hit->path != previous_path_) ++result_.files;
    previous_path_ = hit->path;
    std::string_view text = hit->text;
    while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
    result_.hits.push_back({std::string(hit->path), hit->line, std::string(first_chars(text, kMaxHitChars))});
}

GrepResult parse_grep(std::string_view out) {
    GrepReader reader;
    reader.finish(out);
    return reader.result();
}

namespace {

// Sends the hits read since the last batch, at most once an interval, while git runs: a large result
// shows its first hits long before the whole answer.
class HitBatches {
public:
    // The first batch waits a whole interval too, so a search that ends sooner sends none. Stream
    // and sink are held by reference and must outlive this object.
    HitBatches(const HitStream& stream, const EventSink& sink)
        : stream_(stream), sink_(sink), next_(Clock::now() + stream.every) {}

    void send(const GrepResult& so_far) {
        const auto now = Clock::now();
        if (now < next_ || so_far.hits.size() == sent_) return;
        // A superseded search's hits are of no use to anyone.
        if (const Cancellation* c = current_cancellation(); c && c->cancelled()) return;
        Json hits = Json::array();
        for (auto i = sent_; i < so_far.hits.size(); ++i) hits.push_back(so_far.hits[i].to_json());
        // With 150 hits sent and 230 read, the offset is 150 and the batch holds hits 150 to 229.
        sink_(kSearchHitsEvent, Json{{"search_id", stream_.search_id}, {"run", stream_.run}, {"offset", sent_},
                                     {"hits", std::move(hits)}, {"files", so_far.files}});
        sent_ = so_far.hits.size();
        next_ = now + stream_.every;
    }

private:
    using Clock = std::chrono::steady_clock;
    const HitStream& stream_;
    const EventSink& sink_;
    Clock::time_point next_;
    std::size_t sent_ = 0;
};

} // namespace

Result<GrepResult> grep_repo(Runner& git, const std::string& repo, const GrepQuery& q, const std::optional<HitStream>& stream) {
    // A blank text never reaches git; any other is passed on untrimmed.
    if (trim(q.text).empty()) return GrepResult{};
    const EventSink* events = stream ? current_events() : nullptr;
    std::optional<HitBatches> batches;
    if (events) batches.emplace(*stream, *events);
    GrepReader reader;
    auto run = git.run_git_until(repo, grep_args(q), RunMode::ReadOnly, [&](std::string_view out) {
        const bool whole = reader(out);
        if (batches && !whole) batches->send(reader.result());
        return whole;
    });
    if (!run) return fail(run.error());
    // Tested before the exit code, which says nothing useful about a run that was stopped on
    // purpose.
    if (run->stopped) return parse_grep(run->out);
    // git grep exits with 1 when nothing matched, which is an empty result and not a failure.
    if (run->code == 1) return GrepResult{};
    if (run->code != 0) {
        const std::string_view err = trim(run->err);
        return fail(GitError::parse(err.empty() ? "search failed" : std::string(err)));
    }
    return parse_grep(run->out);
}

Result<GrepResult> grep_repo_newest(Runner& git, const std::string& repo, const GrepQuery& q, const std::string& key,
                                    std::optional<std::uint32_t> run) {
    static NewestRuns searches;
    const auto cancellation = searches.begin(key);
    Result<GrepResult> result;
    {
        // The scope must enclose the run, since a run takes its cancellation from the thread that
        // starts it.
        CancelScope scope(*cancellation);
        result = grep_repo(git, repo, q, run ? std::optional<HitStream>(HitStream{key, *run}) : std::nullopt);
    }
    searches.end(key, cancellation);
    return result;
}

} // namespace vm
