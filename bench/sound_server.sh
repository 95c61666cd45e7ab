# A private sound server for the benchmarks, sourced by bench/timing_modes and
# bench/av_sync: a desktop's sound path without a sound card. Its sink plays into a FIFO
# at the pace of the system clock; the server runs at real-time priority, as a desktop's
# does through rtkit. Either PulseAudio, or PipeWire with its session manager and its
# PulseAudio protocol server. The program reaches either through PULSE_SERVER.
#
# The sourcing script provides `background` (runs a command in a process group of its own
# and appends the group to `groups`) and `$work`, a temporary folder.
#
#   start_server pulseaudio|pipewire [capture_file]
# With a capture file, a reader at real-time priority drains the sink's FIFO into it;
# without, the caller reads "$sink_fifo" itself. Sets:
#   server_address  the PULSE_SERVER value for clients
#   server_log      the server's log, at the level that names each stream's underruns
#   sink_fifo       the FIFO the sink plays into (48 kHz, 16-bit stereo)
#   server_groups   the process groups started

# Where the system allows, the process group `$1`'s every thread gets real-time priority.
realtime_group() {
  local pid
  for pid in $(pgrep -g "$1"); do
    for task in "/proc/$pid/task/"*; do chrt -r -p 20 "${task##*/}" 2>/dev/null || true; done
  done
}

# Reads the FIFO $1 into the file $2: with the pipe as deep as the system allows (1 MiB
# or /proc/sys/fs/pipe-max-size), in memory locked against paging, so that neither a
# loaded disk nor memory pressure can hold up the sink's writes. The FIFO is opened for
# reading and writing, so the open does not wait for the sink and a sink that closes and
# reopens it is no end of the stream.
sink_reader() {
  python3 -c '
import ctypes, fcntl, os, sys
F_SETPIPE_SZ = 1031
fd = os.open(sys.argv[1], os.O_RDWR)
with open("/proc/sys/fs/pipe-max-size") as f:
    most = int(f.read())
fcntl.fcntl(fd, F_SETPIPE_SZ, min(1 << 20, most))
ctypes.CDLL(None, use_errno=True).mlockall(3)  # MCL_CURRENT | MCL_FUTURE
out = os.open(sys.argv[2], os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)
while True:
    data = os.read(fd, 1 << 16)
    while data:
        data = data[os.write(out, data):]
' "$1" "$2"
}

# Holds the FIFO $1 open, made as deep as sink_reader makes it, for a caller that reads
# it itself: the sink's writes never wait for that reader to open it.
deep_pipe() {
  python3 -c '
import fcntl, os, sys, time
fd = os.open(sys.argv[1], os.O_RDWR)
with open("/proc/sys/fs/pipe-max-size") as f:
    most = int(f.read())
fcntl.fcntl(fd, 1031, min(1 << 20, most))  # F_SETPIPE_SZ
while True:
    time.sleep(3600)
' "$1"
}

start_server() {
  local kind=$1 capture=${2:-}
  local first=${#groups[@]}
  local dir="$work/$kind"
  mkdir -p "$dir"
  sink_fifo="$dir/out"
  mkfifo "$sink_fifo"
  if [ -n "$capture" ]; then
    background bash -c "$(declare -f sink_reader); sink_reader '$sink_fifo' '$capture'"
  else
    background bash -c "$(declare -f deep_pipe); deep_pipe '$sink_fifo'"
  fi
  # The pipe's size is set before the sink writes its first block.
  sleep 0.3
  case $kind in
    pulseaudio) start_pulseaudio "$dir" ;;
    pipewire) start_pipewire "$dir" ;;
    *) echo "no sound server called $kind" >&2; return 1 ;;
  esac
  server_groups=("${groups[@]:$first}")
  for g in "${server_groups[@]}"; do realtime_group "$g"; done
}

# PulseAudio at the log level that names a stream on each underrun ("Implicit underrun of
# 'NAME'").
start_pulseaudio() {
  local dir=$1
  server_log="$dir/server.log"
  server_address="unix:$dir/socket"
  background env HOME="$dir" PULSE_RUNTIME_PATH="$dir" pulseaudio -n --daemonize=no \
    --exit-idle-time=-1 -vvv --log-time=1 --log-target="file:$server_log" \
    -L "module-native-protocol-unix socket=$dir/socket auth-anonymous=1" \
    -L "module-pipe-sink file=$sink_fifo format=s16le rate=48000 channels=2 use_system_clock_for_timing=yes"
  wait_for_socket "$dir/socket"
  # A sink far behind, as a wireless headset is: a tunnel onto the pipe sink with a
  # buffer of SLOW_SINK_MS, made the default, so the program plays through it.
  if [ -n "${SLOW_SINK_MS:-}" ]; then
    PULSE_SERVER=$server_address pactl load-module module-tunnel-sink \
      server="$server_address" sink=fifo_output sink_name=slow latency_msec="$SLOW_SINK_MS" >/dev/null
    PULSE_SERVER=$server_address pactl set-default-sink slow
  fi
}

# PipeWire with a configuration of its own: its usual one plus a sink that writes into the
# FIFO. The sink drives nothing, so the graph runs on PipeWire's dummy driver, a timer on
# the system clock. The quantum is PipeWire's default. The session manager stops when it
# finds no session bus, so a private one is started for it.
start_pipewire() {
  local dir=$1
  mkdir -p "$dir/config/pipewire/pipewire.conf.d" "$dir/runtime" "$dir/state" "$dir/home"
  chmod 700 "$dir/runtime"
  cat >"$dir/config/pipewire/pipewire.conf.d/sink.conf" <<EOF
context.modules = [
  { name = libpipewire-module-pipe-tunnel
    args = {
      tunnel.mode = sink
      pipe.filename = "$sink_fifo"
      node.name = fifo-sink
      audio.format = S16LE
      audio.rate = 48000
      audio.channels = 2
      audio.position = [ FL FR ]
    }
  }
]
EOF
  server_log="$dir/server.log"
  server_address="unix:$dir/runtime/pulse/native"
  background dbus-daemon --session --nofork --address="unix:path=$dir/bus" 2>"$dir/dbus.log"
  for _ in $(seq 50); do [ -S "$dir/bus" ] && break; sleep 0.1; done
  local env=(env DBUS_SESSION_BUS_ADDRESS="unix:path=$dir/bus" HOME="$dir/home" XDG_RUNTIME_DIR="$dir/runtime"
    PIPEWIRE_RUNTIME_DIR="$dir/runtime" XDG_CONFIG_HOME="$dir/config"
    XDG_STATE_HOME="$dir/state" PIPEWIRE_LOG_SYSTEMD=false DISPLAY=)
  background "${env[@]}" PIPEWIRE_DEBUG=${PW_DEBUG:-2} PIPEWIRE_LOG="$dir/pipewire.log" pipewire
  for _ in $(seq 100); do [ -S "$dir/runtime/pipewire-0" ] && break; sleep 0.1; done
  [ -S "$dir/runtime/pipewire-0" ] || { echo "pipewire did not start" >&2; return 1; }
  background "${env[@]}" WIREPLUMBER_DEBUG=${WP_DEBUG:-2} wireplumber >"$dir/wireplumber.log" 2>&1
  # Level 3 names the client on each underrun of its stream ("[NAME]: UNDERFLOW").
  background "${env[@]}" PIPEWIRE_DEBUG=3 PIPEWIRE_LOG="$server_log" pipewire-pulse
  wait_for_socket "$dir/runtime/pulse/native"
  # The session manager has made the FIFO's sink the default once it is there.
  for _ in $(seq 50); do
    PULSE_SERVER="$server_address" pactl info 2>/dev/null | grep -q "Default Sink: fifo-sink" && break
    sleep 0.1
  done
}

wait_for_socket() {
  for _ in $(seq 100); do [ -S "$1" ] && return 0; sleep 0.1; done
  echo "the sound server did not start ($1)" >&2
  return 1
}

stop_server() {
  for g in "${server_groups[@]}"; do kill -- "-$g" 2>/dev/null || true; done
  server_groups=()
}
