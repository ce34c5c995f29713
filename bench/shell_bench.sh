#!/usr/bin/env bash
# The window shell under Xvfb: launch to window mapped and to page loaded, the bridge round trip of
# trivial requests, and PSS of the whole process tree with one and two windows, for each rendering
# configuration. The main window shows a large generated repository.   shell_bench.sh [BUILD] [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build/app}"
runs="${2:-5}"
cmake --build "$build" --target shell_bench vellumora-cli >/dev/null
bench="$build/shell/shell_bench"
cli="$build/cli/vellumora-cli"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A large repository: 20,000 files, 3,000 commits.
repo="$work/large"
git init -q "$repo"
awk 'BEGIN {
  print "commit refs/heads/main"; print "committer Bench <bench@example.com> 1700000000 +0000"
  print "data 4"; print "init"
  for (i = 0; i < 20000; i++) { printf "M 100644 inline src/d%d/f%d.txt\ndata 6\nfile%d\n", i % 200, i, i % 10 }
  for (c = 1; c <= 3000; c++) {
    print "commit refs/heads/main"; printf "committer Bench <bench@example.com> %d +0000\n", 1700000000 + c
    printf "data %d\n%s\n", length("change " c), "change " c
    printf "M 100644 inline src/d%d/f%d.txt\ndata %d\n%s\n", c % 200, c, length("v" c) + 1, "v" c
  }
}' | git -C "$repo" fast-import --quiet
git -C "$repo" symbolic-ref HEAD refs/heads/main
git -C "$repo" checkout -q -f main

store_for_run() {
  local dir=$1
  mkdir -p "$dir"
  local record id
  record=$("$cli" add_repo "{\"path\": \"$repo\"}" | tr -d '\n')
  id=$(printf '%s' "$record" | sed 's/.*"id": *"\([0-9a-f]*\)".*/\1/')
  printf '{"repos": [%s], "ui": {"last_active_repo_id": "%s"}}\n' \
    "$(printf '%s' "$record" | sed 's/}$/, "last_opened_at": 0}/')" "$id" > "$dir/vellumora.json"
}

echo "load average: $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) cores"
# "shell" is the program's own choice; the others start from the toolkits' defaults.
configs=("SHELL_BENCH_RENDERING=toolkit" "SHELL_BENCH_RENDERING=toolkit GSK_RENDERER=cairo"
         "SHELL_BENCH_RENDERING=toolkit WEBKIT_DISABLE_COMPOSITING_MODE=1"
         "SHELL_BENCH_RENDERING=toolkit GSK_RENDERER=cairo WEBKIT_DISABLE_COMPOSITING_MODE=1" "shell")
export GSETTINGS_BACKEND=memory GTK_A11Y=none NO_AT_BRIDGE=1
unset DBUS_SESSION_BUS_ADDRESS
for config in "${configs[@]}"; do
  vars=()
  [ "$config" = shell ] || read -r -a vars <<<"$config"
  for run in $(seq "$runs"); do
    data="$work/data-$run"
    rm -rf "$data"
    store_for_run "$data"
    line=$(env "${vars[@]}" VELLUMORA_DATA_DIR="$data" xvfb-run -a -s "-screen 0 1280x800x24 -nolisten tcp" \
      sh -c 'exec "$0" "$(date +%s%N)"' "$bench" 2>/dev/null | tail -1)
    echo "$config	$line"
  done
done | awk -F'\t' '
  { n[$1]++; rows[$1, n[$1]] = $2; order[$1] = order[$1] ? order[$1] : ++k; names[k] = $1 }
  function field(json, key,   m) { if (match(json, "\"" key "\":[0-9.]+")) { m = substr(json, RSTART, RLENGTH); sub(/.*:/, "", m); return m + 0 } return -1 }
  function median(cfg, key,   i, v, c, t, j) {
    c = 0; for (i = 1; i <= n[cfg]; i++) { t = field(rows[cfg, i], key); if (t >= 0) v[++c] = t }
    for (i = 1; i <= c; i++) for (j = i + 1; j <= c; j++) if (v[j] < v[i]) { t = v[i]; v[i] = v[j]; v[j] = t }
    return c ? v[int((c + 1) / 2)] : -1 }
  END {
    printf "%-80s %9s %9s %9s %9s %9s %9s %9s\n", "config (medians)", "mapped", "loaded", "rt-main", "rt-pool", "rt-store", "PSS 1w", "PSS 2w"
    for (i = 1; i <= k; i++) { c = names[i]
      printf "%-80s %7.0fms %7.0fms %7.3fms %7.3fms %7.3fms %5.0fMiB %5.0fMiB\n", c, median(c, "mapped_ms"), median(c, "loaded_ms"),
        median(c, "main_thread_reject"), median(c, "worker_reject"), median(c, "store_get"),
        median(c, "pss_1_window_mib"), median(c, "pss_2_windows_mib") }
  }'
