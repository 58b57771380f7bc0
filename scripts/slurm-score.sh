#!/usr/bin/env bash
# scenescore-slurm: a scenescore run as a Slurm job array of N shard tasks
# and a merge job that runs once every task has succeeded.
#
#   scenescore-slurm --tasks N --results DIR [--partition P] [--time T]
#                    [--cpus-per-task C] [--account A] [--sbatch OPTION]...
#                    [--scenescore PATH] -- SCENESCORE-ARGUMENTS...
#   scenescore-slurm --resume --results DIR [--partition P] [--time T]
#                    [--account A] [--sbatch OPTION]...
#
# DIR (on a file system every node sees) receives:
#   run.conf          what was submitted, for --resume
#   task.sh merge.sh  the batch scripts
#   parts/part-K-of-N.json  each task's part, written whole or not at all
#   logs/             the tasks' and the merge's output
#   report.txt        what the whole run prints (written by the merge job)
#   results.json      the whole run's results file (or --json FILE of the
#                     arguments)
# Task K runs `scenescore ARGUMENTS --shard K/N --jobs C --json PART`;
# --cpus-per-task C becomes --jobs. --resume submits again only the tasks
# whose part is missing or invalid, then the merge.
set -euo pipefail

me=scenescore-slurm
die() { echo "$me: $*" >&2; exit 2; }
usage() {
  cat >&2 <<'USAGE'
usage: scenescore-slurm --tasks N --results DIR [--partition P] [--time T] [--cpus-per-task C]
                        [--account A] [--sbatch OPTION]... [--scenescore PATH] -- SCENESCORE-ARGUMENTS...
       scenescore-slurm --resume --results DIR [--partition P] [--time T] [--account A] [--sbatch OPTION]...
USAGE
  exit 2
}

tasks="" results="" partition="" limit="" cpus=1 account="" program="" resume=0
extra=()
while [ $# -gt 0 ]; do
  case $1 in
    --tasks) tasks=${2-}; shift 2 || usage ;;
    --results) results=${2-}; shift 2 || usage ;;
    --partition) partition=${2-}; shift 2 || usage ;;
    --time) limit=${2-}; shift 2 || usage ;;
    --cpus-per-task) cpus=${2-}; shift 2 || usage ;;
    --account) account=${2-}; shift 2 || usage ;;
    --sbatch) extra+=("${2-}"); shift 2 || usage ;;
    --scenescore) program=${2-}; shift 2 || usage ;;
    --resume) resume=1; shift ;;
    --) shift; break ;;
    *) usage ;;
  esac
done
[ -n "$results" ] || usage
command -v sbatch >/dev/null 2>&1 || die "sbatch not found: this runs on a Slurm cluster's login node"

# The options every sbatch call of the run gets.
slurm_options() {
  [ -z "$partition" ] || printf '%s\n' "--partition=$partition"
  [ -z "$limit" ] || printf '%s\n' "--time=$limit"
  [ -z "$account" ] || printf '%s\n' "--account=$account"
  local o
  for o in "${extra[@]}"; do printf '%s\n' "$o"; done
}

# Writes the batch scripts and run.conf into $results.
write_scripts() {
  local args=("$@") quoted="" a i
  json="$results/results.json"
  for ((i = 0; i < ${#args[@]}; i++)); do
    case ${args[i]} in
      --shard|--jobs) die "${args[i]} is set by $me (--tasks, --cpus-per-task)" ;;
      --merge|--compare) die "${args[i]} is not a run to split" ;;
      --json) json=${args[i + 1]-}; [ -n "$json" ] || die "--json needs a file name"
              case $json in /*) ;; *) json=$PWD/$json ;; esac
              unset 'args[i]' 'args[i+1]'; i=$((i + 1)) ;;
    esac
  done
  for a in "${args[@]}"; do quoted+=" $(printf '%q' "$a")"; done
  cat >"$results/task.sh" <<TASK
#!/usr/bin/env bash
# One shard of the run: array task K of $tasks.
set -eu
k=\$SLURM_ARRAY_TASK_ID
exec $(printf '%q' "$program")$quoted --shard "\$k/$tasks" --jobs "\${SLURM_CPUS_PER_TASK:-1}" \\
  --json $(printf '%q' "$results/parts")/part-"\$k"-of-$tasks.json
TASK
  cat >"$results/merge.sh" <<MERGE
#!/usr/bin/env bash
# The parts merged: what the whole run prints, and its results file.
set -eu
mkdir -p $(printf '%q' "$(dirname "$json")")
parts=()
for k in \$(seq $tasks); do parts+=($(printf '%q' "$results/parts")/part-\$k-of-$tasks.json); done
report=$(printf '%q' "$results/report.txt")
$(printf '%q' "$program") --merge --json $(printf '%q' "$json") "\${parts[@]}" >"\$report.partial"
mv "\$report.partial" "\$report"
MERGE
  chmod +x "$results/task.sh" "$results/merge.sh"
  {
    printf 'tasks=%q\ncpus=%q\npartition=%q\nlimit=%q\naccount=%q\njson=%q\nworkdir=%q\n' \
      "$tasks" "$cpus" "$partition" "$limit" "$account" "$json" "$PWD"
  } >"$results/run.conf"
}

# Whether part K is there, whole, and the part K of this run's N.
part_valid() {
  local file="$results/parts/part-$1-of-$tasks.json"
  [ -s "$file" ] || return 1
  grep -q "^ \"shard\": {\"index\": $1, \"count\": $tasks},\$" "$file" || return 1
  [ "$(tail -n 1 "$file")" = "}" ]
}

# Submits the array tasks given (a Slurm index list, "1-3" or "2,5") and
# the merge after them; prints the job ids and where the results go.
submit() {
  local indices=$1 array merge
  mapfile -t opts < <(slurm_options)
  array=$(sbatch --parsable --job-name=scenescore-shard --array="$indices" --cpus-per-task="$cpus" \
    --chdir="$workdir" --output="$results/logs/task-%a.out" "${opts[@]}" "$results/task.sh")
  array=${array%%;*}
  merge=$(sbatch --parsable --job-name=scenescore-merge --dependency=afterok:"$array" --cpus-per-task=1 \
    --chdir="$workdir" --output="$results/logs/merge.out" "${opts[@]}" "$results/merge.sh")
  merge=${merge%%;*}
  echo "$array" >>"$results/arrays"
  echo "$merge" >"$results/merge.job"
  echo "shard tasks: job $array, array $indices of $tasks"
  echo "merge: job $merge, after every shard task succeeds"
  echo "parts: $results/parts/"
  echo "report: $results/report.txt"
  echo "results file: $json"
}

if [ "$resume" = 0 ]; then
  [ -n "$tasks" ] || usage
  [[ $tasks =~ ^[1-9][0-9]*$ ]] || die "--tasks $tasks: expected a whole number from 1"
  [[ $cpus =~ ^[1-9][0-9]*$ ]] || die "--cpus-per-task $cpus: expected a whole number from 1"
  [ $# -gt 0 ] || die "no scenescore arguments after --"
  if [ -z "$program" ]; then program=$(command -v scenescore || true); fi
  [ -n "$program" ] && [ -x "$program" ] || die "scenescore not found (give --scenescore PATH)"
  program=$(cd "$(dirname "$program")" && pwd)/$(basename "$program")
  mkdir -p "$results"
  results=$(cd "$results" && pwd)
  [ ! -e "$results/run.conf" ] || die "$results holds a run already (--resume it, or choose another folder)"
  mkdir -p "$results/parts" "$results/logs"
  workdir=$PWD
  write_scripts "$@"
  submit "1-$tasks"
  exit 0
fi

[ $# -eq 0 ] || die "--resume takes the run's folder only"
[ -f "$results/run.conf" ] || die "$results: no run to resume (no run.conf)"
results=$(cd "$results" && pwd)
# What this command line says of partition, time and account replaces
# what the run was submitted with; --sbatch options hold for one submission.
given=("$partition" "$limit" "$account")
# shellcheck source=/dev/null
. "$results/run.conf"
partition=${given[0]:-$partition} limit=${given[1]:-$limit} account=${given[2]:-$account}
queued=""
while read -r job; do
  queued+=$(squeue -h -o '%i ' -j "$job" 2>/dev/null || true)
done < <(cat "$results/arrays" 2>/dev/null)
[ -z "$queued" ] || die "shard tasks still queued or running: ${queued% } (wait, or scancel them)"
missing=()
for k in $(seq "$tasks"); do part_valid "$k" || missing+=("$k"); done
# The merge job of the earlier submission waits for tasks that will never
# succeed; it is replaced.
if [ -s "$results/merge.job" ]; then scancel "$(cat "$results/merge.job")" 2>/dev/null || true; fi
rm -f "$results/report.txt"
if [ ${#missing[@]} -eq 0 ]; then
  echo "every part is there"
  mapfile -t opts < <(slurm_options)
  merge=$(sbatch --parsable --job-name=scenescore-merge --chdir="$workdir" --output="$results/logs/merge.out" \
    "${opts[@]}" "$results/merge.sh")
  merge=${merge%%;*}
  echo "$merge" >"$results/merge.job"
  echo "merge: job $merge"
  echo "report: $results/report.txt"
  echo "results file: $json"
  exit 0
fi
for k in "${missing[@]}"; do rm -f "$results/parts/part-$k-of-$tasks.json"; done
echo "shards to run again: ${missing[*]}"
submit "$(IFS=,; echo "${missing[*]}")"
