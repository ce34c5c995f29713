/*
 * Builds gh command lines that change pull requests. pr_create runs gh directly because it needs
 * the output; the other actions go through run_pr, which checks the number, puts verb and number
 * in front of the options and keeps only success or failure. These checks come before gh starts,
 * so a negative number or an unknown review action changes nothing.
 */
#include "core/hosting/pr_actions.hpp"

#include <iterator>

#include "core/git/text.hpp"
#include "core/hosting/gh.hpp"

namespace vm {

namespace {

// Outside texts travel glued to their option ("--body=<text>"): a value that starts with "-" can
// then never be read as an option of its own.
std::string option(std::string_view flag, std::string_view value) { return std::string(flag) + "=" + std::string(value); }

// There is no default here, unlike in merge_flag: an unknown action fails instead of posting a
// review of the wrong kind.
Result<std::string> review_flag(const std::string& action) {
    if (action == "approve") return "--approve";
    if (action == "request-changes") return "--request-changes";
    if (action == "comment") return "--comment";
    return fail(GitError::parse("invalid review action: " + action));
}

std::string merge_flag(const std::string& method) {
    if (method == "squash") return "--squash";
    if (method == "rebase") return "--rebase";
    return "--merge";
}

std::string last_line(std::string_view out) {
    // Trimming comes first because "a\nb\n" would otherwise have an empty last line; trimmed to
    // "a\nb" it gives "b".
    out = trim(out);
    if (auto lf = out.rfind('\n'); lf != std::string_view::npos) out.remove_prefix(lf + 1);
    return std::string(out);
}

// A pull-request run whose output is not needed.
Status run_pr(Runner& gh, const std::string& repo, std::int64_t number, std::string_view verb, Argv tail) {
    auto n = pr_number_arg(number);
    if (!n) return fail(std::move(n.error()));
    Argv args{"pr", std::string(verb), *n};
    // With verb "comment", number 7 and one option the arguments become: pr comment 7 --body=hi.
    args.insert(args.end(), std::make_move_iterator(tail.begin()), std::make_move_iterator(tail.end()));
    auto out = run_gh(gh, repo, args);
    if (!out) return fail(std::move(out.error()));
    return {};
}

} // namespace

Result<std::string> pr_create(Runner& gh, const std::string& repo, const std::string& title,
                              const std::string& body, const std::string& base) {
    auto out = run_gh(gh, repo, {"pr", "create", option("--title", title), option("--body", body), option("--base", base)});
    if (!out) return fail(std::move(out.error()));
    return last_line(*out);
}

Status pr_review(Runner& gh, const std::string& repo, std::int64_t number, const std::string& action,
                 const std::string& body) {
    auto flag = review_flag(action);
    if (!flag) return fail(std::move(flag.error()));
    Argv tail{*flag};
    // A blank body leaves the option out; otherwise the text goes out untrimmed.
    if (!trim(body).empty()) tail.push_back(option("--body", body));
    return run_pr(gh, repo, number, "review", std::move(tail));
}

// Unlike in pr_review, the body is passed on even when it is blank.
Status pr_comment(Runner& gh, const std::string& repo, std::int64_t number, const std::string& body) {
    return run_pr(gh, repo, number, "comment", {option("--body", body)});
}

Status pr_merge(Runner& gh, const std::string& repo, std::int64_t number, const std::string& method) {
    // A method flag is always passed, so gh never has to ask which one to use.
    return run_pr(gh, repo, number, "merge", {merge_flag(method)});
}

Status pr_add_reviewer(Runner& gh, const std::string& repo, std::int64_t number, const std::string& reviewer) {
    return run_pr(gh, repo, number, "edit", {option("--add-reviewer", reviewer)});
}

Status pr_remove_reviewer(Runner& gh, const std::string& repo, std::int64_t number, const std::string& reviewer) {
    return run_pr(gh, repo, number, "edit", {option("--remove-reviewer", reviewer)});
}

} // namespace vm
