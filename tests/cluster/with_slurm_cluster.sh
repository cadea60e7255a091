#!/usr/bin/env bash
# with_slurm_cluster.sh COMMAND [ARG...]
#
# Runs COMMAND with a one-node Slurm cluster of its own: a munge daemon, a controller and a
# node daemon on free loopback ports, with their key, configuration, state and logs in a
# temporary folder. SLURM_CONF points COMMAND's sbatch, squeue and scontrol at it. The
# daemons started here are stopped by their process ids when the script ends, however it
# ends. Exit status: COMMAND's, or 77 (skipped) with the reason on standard error when the
# cluster cannot start (no Slurm or munge installed, not root, daemons that do not come up).
set -u

skip() {
    echo "SKIPPED: the one-node Slurm cluster cannot start: $*" >&2
    exit 77
}

for tool in munged mungekey slurmctld slurmd sbatch squeue scontrol sinfo; do
    command -v "$tool" >/dev/null 2>&1 || PATH="$PATH:/usr/sbin" command -v "$tool" >/dev/null 2>&1 ||
        skip "$tool is not installed (apt-get install slurm-wlm munge)"
done
PATH="$PATH:/usr/sbin"
[ "$(id -u)" = 0 ] || skip "the daemons run as root here, and this is user $(id -un)"

top=$(mktemp -d /tmp/korva-slurm.XXXXXX) || skip "no temporary folder"
pids=()
stop_all() {
    local pid
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null
    done
    for pid in "${pids[@]}"; do
        for _ in $(seq 50); do
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.1
        done
        kill -9 "$pid" 2>/dev/null
    done
    if [ "${KORVA_KEEP_SLURM_LOGS:-}" = "" ]; then
        rm -rf "$top"
    else
        echo "Slurm logs kept in $top/log" >&2
    fi
}
trap stop_all EXIT
trap 'exit 143' TERM INT

# A loopback port that nothing listens on (by /proc/net/tcp), from a range of high ports.
free_port() {
    local port hex
    for _ in $(seq 200); do
        port=$((20000 + RANDOM % 40000))
        hex=$(printf '%04X' "$port")
        if ! grep -qiE "^ *[0-9]+: [0-9A-F]+:$hex " /proc/net/tcp /proc/net/tcp6 2>/dev/null; then
            echo "$port"
            return 0
        fi
    done
    return 1
}

# Waits up to $1 tenths of a second for the file $2 to hold a process id that is alive.
wait_pid_file() {
    local pid
    for _ in $(seq "$1"); do
        if [ -s "$2" ]; then
            pid=$(cat "$2")
            kill -0 "$pid" 2>/dev/null && { echo "$pid"; return 0; }
        fi
        sleep 0.1
    done
    return 1
}

mkdir -p "$top/munge" "$top/state" "$top/spool" "$top/log"
chmod 700 "$top/munge"
mungekey -c -k "$top/munge/munge.key" 2>"$top/log/mungekey.log" ||
    dd if=/dev/urandom of="$top/munge/munge.key" bs=1024 count=1 2>/dev/null
chmod 600 "$top/munge/munge.key"
munged --key-file="$top/munge/munge.key" --socket="$top/munge/munge.socket" \
    --pid-file="$top/munge/munged.pid" --log-file="$top/log/munged.log" \
    --seed-file="$top/munge/munged.seed" --force >"$top/log/munged.out" 2>&1 ||
    skip "munged did not start: $(tail -n 2 "$top/log/munged.out" "$top/log/munged.log" 2>/dev/null | tr '\n' ' ')"
pid=$(wait_pid_file 50 "$top/munge/munged.pid") || skip "munged did not write its process id"
pids+=("$pid")

ctl_port=$(free_port) || skip "no free port for slurmctld"
node_port=$(free_port) || skip "no free port for slurmd"
node=$(hostname -s)
cpus=4
cat >"$top/slurm.conf" <<CONF
ClusterName=korvatest
SlurmctldHost=$node(127.0.0.1)
SlurmctldPort=$ctl_port
SlurmdPort=$node_port
AuthType=auth/munge
AuthInfo=socket=$top/munge/munge.socket
CredType=cred/munge
StateSaveLocation=$top/state
SlurmdSpoolDir=$top/spool
SlurmctldPidFile=$top/slurmctld.pid
SlurmdPidFile=$top/slurmd.pid
SlurmctldLogFile=$top/log/slurmctld.log
SlurmdLogFile=$top/log/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
SchedulerType=sched/builtin
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
SlurmUser=root
SlurmdUser=root
ReturnToService=2
MpiDefault=none
JobCompType=jobcomp/none
AccountingStorageType=accounting_storage/none
MinJobAge=300
NodeName=$node NodeAddr=127.0.0.1 CPUs=$cpus State=UNKNOWN
PartitionName=korva Nodes=$node Default=YES MaxTime=INFINITE State=UP
CONF
export SLURM_CONF="$top/slurm.conf"

slurmctld -f "$SLURM_CONF" >"$top/log/slurmctld.out" 2>&1 ||
    skip "slurmctld did not start: $(tail -n 3 "$top/log/slurmctld.out" "$top/log/slurmctld.log" 2>/dev/null | tr '\n' ' ')"
pid=$(wait_pid_file 100 "$top/slurmctld.pid") || skip "slurmctld did not write its process id: $(tail -n 3 "$top/log/slurmctld.log" 2>/dev/null | tr '\n' ' ')"
pids+=("$pid")
slurmd -f "$SLURM_CONF" -N "$node" >"$top/log/slurmd.out" 2>&1 ||
    skip "slurmd did not start: $(tail -n 3 "$top/log/slurmd.out" "$top/log/slurmd.log" 2>/dev/null | tr '\n' ' ')"
pid=$(wait_pid_file 100 "$top/slurmd.pid") || skip "slurmd did not write its process id: $(tail -n 3 "$top/log/slurmd.log" 2>/dev/null | tr '\n' ' ')"
pids+=("$pid")

state=""
for _ in $(seq 300); do
    state=$(sinfo -h -n "$node" -o %T 2>/dev/null | head -n 1)
    [ "$state" = idle ] && break
    sleep 0.1
done
[ "$state" = idle ] || skip "the node did not become idle within 30 s (state \"$state\")"

"$@"
