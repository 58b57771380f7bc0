#!/usr/bin/env bash
# A one-host Slurm cluster in a folder of its own, for the tests of the
# cluster scripts and for trying them by hand.
#   scripts/slurm-local.sh start DIR   writes DIR/slurm.conf, starts munged,
#                                      slurmctld and slurmd as the calling
#                                      user, waits until the node is idle and
#                                      prints the line to source:
#                                      export SLURM_CONF=DIR/slurm.conf
#   scripts/slurm-local.sh stop DIR    stops exactly the daemons started there
# Everything the cluster keeps (keys, sockets, state, spool, logs, pids) stays
# in DIR; its ports are free ones picked at start, so it never meets another
# cluster on the host. Status 3 when the Slurm or munge programs are missing.
set -euo pipefail

usage() { echo "usage: slurm-local.sh start|stop DIR" >&2; exit 2; }
[ $# -eq 2 ] || usage
action=$1
dir=$2

for tool in munged slurmctld slurmd sinfo; do
  if ! command -v "$tool" >/dev/null 2>&1 && [ ! -x "/usr/sbin/$tool" ]; then
    echo "slurm-local: $tool is not installed (Debian packages slurm-wlm and munge)" >&2
    exit 3
  fi
done
export PATH=$PATH:/usr/sbin

# The daemons' pid files, in the order they are stopped.
pidfiles=(slurmd.pid slurmctld.pid munged.pid)

stop() {
  local f pid
  for f in "${pidfiles[@]}"; do
    [ -f "$dir/$f" ] || continue
    pid=$(cat "$dir/$f" 2>/dev/null || true)
    if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
      kill "$pid" 2>/dev/null || true
      for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
      kill -9 "$pid" 2>/dev/null || true
    fi
    rm -f "$dir/$f"
  done
}

# A TCP port nobody listens on now, from the range Slurm's own defaults use.
free_port() {
  local port
  for _ in $(seq 200); do
    port=$((20000 + RANDOM % 20000))
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
      echo "$port"
      return
    fi
  done
  echo "slurm-local: no free port found" >&2
  exit 1
}

start() {
  mkdir -p "$dir"
  dir=$(cd "$dir" && pwd)
  chmod 700 "$dir"
  mkdir -p "$dir/state" "$dir/spool" "$dir/munge"
  chmod 700 "$dir/munge"
  local host user cpus memory ctld_port d_port
  host=$(hostname -s)
  user=$(id -un)
  cpus=$(nproc)
  memory=$(awk '/MemTotal/ { print int($2 / 1024 * 0.9) }' /proc/meminfo)
  ctld_port=$(free_port)
  d_port=$(free_port)
  while [ "$d_port" = "$ctld_port" ]; do d_port=$(free_port); done

  head -c 1024 /dev/urandom >"$dir/munge/munge.key"
  chmod 400 "$dir/munge/munge.key"
  munged --force --key-file="$dir/munge/munge.key" --socket="$dir/munge/munge.socket" \
    --pid-file="$dir/munged.pid" --log-file="$dir/munge/munged.log" \
    --seed-file="$dir/munge/munged.seed" >"$dir/munged.out" 2>&1

  cat >"$dir/slurm.conf" <<CONF
ClusterName=local
SlurmctldHost=$host
SlurmUser=$user
SlurmdUser=$user
SlurmctldPort=$ctld_port
SlurmdPort=$d_port
AuthType=auth/munge
AuthInfo=socket=$dir/munge/munge.socket
CredType=cred/munge
StateSaveLocation=$dir/state
SlurmdSpoolDir=$dir/spool
SlurmctldPidFile=$dir/slurmctld.pid
SlurmdPidFile=$dir/slurmd.pid
SlurmctldLogFile=$dir/slurmctld.log
SlurmdLogFile=$dir/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
AccountingStorageType=accounting_storage/none
JobAcctGatherType=jobacct_gather/none
JobCompType=jobcomp/none
MpiDefault=none
ReturnToService=2
SchedulerType=sched/backfill
SlurmctldTimeout=30
SlurmdTimeout=30
InactiveLimit=0
KillWait=2
MinJobAge=300
NodeName=$host CPUs=$cpus RealMemory=$memory State=UNKNOWN
PartitionName=local Nodes=$host Default=YES MaxTime=INFINITE State=UP
CONF
  export SLURM_CONF=$dir/slurm.conf
  slurmctld -c >"$dir/slurmctld.out" 2>&1
  slurmd -c >"$dir/slurmd.out" 2>&1
  local state=""
  for _ in $(seq 150); do
    state=$(sinfo -h -n "$host" -o %T 2>/dev/null || true)
    case $state in idle|mixed|allocated) break ;; esac
    sleep 0.2
  done
  case $state in
    idle|mixed|allocated) ;;
    *)
      echo "slurm-local: the node did not come up (state '${state}'); logs in $dir" >&2
      stop
      exit 1
      ;;
  esac
  echo "export SLURM_CONF=$dir/slurm.conf"
}

case $action in
  start) start ;;
  stop) stop ;;
  *) usage ;;
esac
