#!/usr/bin/env bash
# Reruns the reliability checks of tests/reliability (whole runs of the
# editor meeting failing XMS calls, full disks, read-only folders, vanishing
# files, kills in the middle of a save, hostile typed names, symbolic links,
# file modes, stray temporary names, SIGHUP in a window and stop signals
# during the start-up restore question), and the hostile files and folders of
# tests/history's recovery checks, and prints their figures: for each hostile
# case its time and peak memory, marked when it took more than 1 s or 64 MB.
# Builds build/brixo, its test build with the file faults
# (brixo_faulty) and the checks first (in BUILD, default build/). Exits
# non-zero when a check failed.
# Usage: tools/reliability_report.sh [BUILD]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build}"

if [[ ! -f "$build/build.ninja" ]]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRIXO_WERROR=ON \
    >/dev/null
fi
if ! ninja -C "$build" brixo brixo_faulty reliability_tests history_tests window_tests \
  interop_executable_tests \
  >"$build/reliability-build.log" 2>&1; then
  tail -40 "$build/reliability-build.log" >&2
  exit 1
fi

log="$(mktemp)"
trap 'rm -f "$log"' EXIT
status=0
"$build/tests/reliability/reliability_tests" >"$log" 2>&1 || status=$?
"$build/tests/history/history_tests" --gtest_filter='RecoveryHostile.*' >>"$log" 2>&1 || status=$?
# Stop signals while the window asks about unsaved work at start-up.
"$build/tests/window/window_tests" --gtest_filter='RestoreQuestion.*' >>"$log" 2>&1 || status=$?

figure() {  # name -> value, or "?" when the check did not get as far
  local line
  line="$(grep -m1 "^FIGURE $1=" "$log" || true)"
  if [[ -n "$line" ]]; then echo "${line#*=}"; else echo "?"; fi
}

echo "Reliability figures ($(grep -c '^\[       OK \]' "$log" || true) checks passed," \
  "$(grep -c '^\[  FAILED  \] [A-Za-z]*\.' "$log" || true) failed)"
printf '  %-60s %s\n' \
  "XMS calls of the scripted session" "$(figure xms_calls_in_session)" \
  "XMS faults injected (each call failing in turn)" "$(figure xms_faults_injected)" \
  "  survived (FatalExit line, status 0, files whole)" "$(figure xms_faults_survived)" \
  "Disk faults injected (full disk, read-only, vanishing file)" "$(figure disk_faults_injected)" \
  "  survived (message shown, slots, palette, files intact)" "$(figure disk_faults_survived)" \
  "Interrupted saves (SIGKILL during Save)" "$(figure interrupted_saves)" \
  "  old pack on disk afterwards" "$(figure interrupted_saves_old_pack_kept)" \
  "  new pack, complete, on disk afterwards" "$(figure interrupted_saves_new_pack_complete)" \
  "  hidden temporary left behind (the next save removes it)" \
  "$(figure interrupted_saves_temporary_left)" \
  "  packs lost (neither the old nor the new one)" "$(figure interrupted_saves_packs_lost)" \
  "Hostile typed names tried" "$(figure hostile_inputs_tried)" \
  "  files read, created or changed outside the folder" "$(figure hostile_files_touched_outside)" \
  "Links out of the folder or dangling (5 commands x 2)" "$(figure link_out_cases)" \
  "  refused with the link message, nothing passed through" "$(figure link_out_refused)" \
  "  files read or changed outside the folder" "$(figure link_out_files_touched_outside)" \
  "Links inside the folder (Save, Extract, Load FME)" "$(figure link_inside_cases)" \
  "  followed, the link kept a link" "$(figure link_inside_followed_and_kept)" \
  "Replaces of files of a given mode (Save, Extract)" "$(figure mode_cases)" \
  "  mode and group kept, or read-only file refused" "$(figure mode_kept_or_refused)" \
  "Stray files or dangling links under the old temporary names" "$(figure stray_temporary_cases)" \
  "  Save or Extract done, the stray entry untouched" "$(figure stray_temporary_writes_done)" \
  "  hidden temporary files left behind" "$(figure stray_temporary_hidden_temporaries_left)" \
  "SIGHUP to a window run (Xvfb)" "$(figure sighup_runs)" \
  "  ended through the shutdown (title line, status 0)" "$(figure sighup_runs_shut_down_cleanly)" \
  "SIGTERM, SIGINT, SIGHUP during the start-up Restore? question" "$(figure restore_question_signals)" \
  "  ended through the shutdown (title line, status 0)" "$(figure restore_question_signals_ended)" \
  "  recovery file unchanged and offered at the next start" \
  "$(figure restore_question_work_offered_again)"
printf '  %-60s %s\n' \
  "Entries in the recovery file's place (link, FIFO, device, ...)" \
  "$(figure recovery_place_cases)" \
  "  refused with a note and left alone (the other two: not offered)" \
  "$(figure recovery_place_refused)" \
  "The same, run as nobody" "$(figure recovery_place_cases_as_nobody)" \
  "  refused with a note and left alone" "$(figure recovery_place_refused_as_nobody)" \
  "State folders not the user's alone, a file, a FIFO, full" "$(figure recovery_folder_cases)" \
  "  recovery off, told once on stderr" "$(figure recovery_folder_told_once)" \
  "Recovery images with right CRCs and a field out of range" "$(figure recovery_unsound_images)" \
  "  refused whole" "$(figure recovery_unsound_images_refused)" \
  "Runs of two editors on one folder" "$(figure recovery_two_editors_runs)"

# Each hostile case's run: its time and peak memory.
echo
echo "Hostile cases (time, peak memory of the editor's run; * over 1 s or 64 MB)"
over=0
while IFS= read -r name; do
  ms="$(figure "${name}_ms")"
  kb="$(figure "${name}_kb")"
  mark=" "
  if [[ "$ms" =~ ^[0-9]+$ && "$kb" =~ ^[0-9]+$ ]] && ((ms > 1000 || kb > 65536)); then
    mark="*"
    over=1
  fi
  printf '  %s %-58s %6s ms %8s KB\n' "$mark" "$name" "$ms" "$kb"
done < <(grep -o '^FIGURE [a-z0-9_]*_ms=' "$log" | sed 's/^FIGURE //; s/_ms=$//' | sort -u)
if ((over)); then status=1; fi

# The converters meeting hostile inputs (tests/interop/hostile_input_tests.cpp):
# each case's exit status, time and peak memory.
converters="$(mktemp)"
trap 'rm -f "$log" "$converters"' EXIT
"$build/tests/interop/interop_executable_tests" --gtest_filter='Kinds/HostileInput.*' \
  >"$converters" 2>&1 || status=$?
echo
echo "Converters under hostile input ($(grep -c '^\[       OK \]' "$converters" || true) cases" \
  "refused or bounded as they should be, $(grep -c '^\[  FAILED  \] Kinds' "$converters" || true) not)"
grep '^FIGURE converter_case=' "$converters" | sed 's/^FIGURE converter_case=//' |
  awk -F'|' '{ printf "  %-52s exit %s %8s %10s\n", $1, $2, $3, $4 }'
if [[ $status -ne 0 ]]; then
  echo
  grep -hE '^\[  FAILED  \]|Failure|Which is|killwrite=|xmsfail=' "$log" "$converters" | head -40
fi
exit $status
