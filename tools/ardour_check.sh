#!/usr/bin/env bash
# Checks the plug-in in Ardour (Debian's `ardour` package), headless: Ardour's
# own scanners index the installed bundle as a VST3 and the same binary as a
# VST2 (Linux VST); then, once per format, Ardour's Lua session tool makes a
# session with a MIDI track playing Orvella, records a MIDI region with a
# C major chord on it and saves it; a second run of the Lua tool loads the
# saved session (the plug-in restored from it) and exports it to a WAV, which
# must not be silent; Ardour's command-line export of the saved session then
# runs ARDOUR_CHECK_EXPORTS times (10 by default) on any CPU and as many times
# pinned to one CPU, and no export may be silent.
#   tools/ardour_check.sh [BUNDLE]   BUNDLE defaults to build/release/bundles/Orvella.vst3
# Everything happens under a private HOME (kept with ARDOUR_CHECK_KEEP=1);
# nothing of the user's is read or written. Not part of the test suite.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bundle="${1:-$root/build/release/bundles/Orvella.vst3}"
libdir="${ARDOUR_LIBDIR:-/usr/lib/ardour7}"
rate=48000

say() { echo "ardour_check: $*"; }
die() {
  echo "ardour_check: FAILED: $*" >&2
  exit 1
}

for tool in ardour7-lua ardour7-export sox taskset; do
  command -v "$tool" >/dev/null || die "$tool not found (Debian packages ardour and sox)"
done
for tool in ardour-vst3-scanner ardour-vst-scanner; do
  [ -x "$libdir/$tool" ] || die "$libdir/$tool not found (Debian package ardour)"
done
[ -f "$bundle/Contents/x86_64-linux/Orvella.so" ] ||
  die "no bundle at $bundle (build it first: tools/run.sh, or cmake --build build/release)"

work="$(mktemp -d /tmp/ardour-check.XXXXXX)"
if [ "${ARDOUR_CHECK_KEEP:-0}" != "1" ]; then
  trap 'rm -rf "$work"' EXIT
fi
export HOME="$work/home"
export XDG_CONFIG_HOME="$HOME/.config" XDG_CACHE_HOME="$HOME/.cache" XDG_DATA_HOME="$HOME/.local/share"
# Ardour's default Linux VST folders are system folders: ours is named.
export LXVST_PATH="$HOME/.vst"
mkdir -p "$HOME/.vst3" "$HOME/.vst"
say "private HOME $HOME"

# Install as tools/run.sh does for a user.
cp -R "$bundle" "$HOME/.vst3/"
ln -s "$HOME/.vst3/Orvella.vst3/Contents/x86_64-linux/Orvella.so" "$HOME/.vst/Orvella.so"
# Ardour takes a cache entry written in the same second as the plug-in's
# files for stale, and skips the plug-in: the installed files are dated back.
find "$HOME/.vst3" "$HOME/.vst" -exec touch -h -d "@$(($(date +%s) - 60))" {} +
say "installed $HOME/.vst3/Orvella.vst3 and $HOME/.vst/Orvella.so"

# The scanners Ardour runs for new plug-ins; they write the plug-in cache the
# session tools read.
scan() {
  local tool="$1" target="$2" log="$work/$1.log"
  say "$tool -f -v $target"
  if ! LD_LIBRARY_PATH="$libdir" ARDOUR_DATA_PATH=/usr/share/ardour7 ARDOUR_CONFIG_PATH=/etc/ardour7 \
    ARDOUR_DLL_PATH="$libdir" timeout 60 "$libdir/$tool" -f -v "$target" >"$log" 2>&1; then
    cat "$log" >&2
    die "$tool failed"
  fi
  grep -q "Found Plugin" "$log" || {
    cat "$log" >&2
    die "$tool found no plug-in in $target"
  }
  grep -E "Found Plugin|<VST[23]Info " "$log" | sed 's/^[[:space:]]*/  /'
}
scan ardour-vst3-scanner "$HOME/.vst3/Orvella.vst3"
scan ardour-vst-scanner "$HOME/.vst/Orvella.so"

# The session script: arg[1] session folder, arg[2] session name, arg[3] the
# plug-in type (ARDOUR.PluginType), arg[4] the plug-in's name.
cat >"$work/session.lua" <<'EOF'
local dir, name, kind, plugin_name = arg[1], arg[2], arg[3], arg[4]
local rate = tonumber(arg[5])
local ptype = ARDOUR.PluginType[kind]
local function check(ok, what) if not ok then print("FAIL: " .. what); error(what) end end

local session = create_session(dir, name, rate)
check(session, "cannot create the session")

-- The plug-in as the scan found it.
local found = nil
for p in ARDOUR.LuaAPI.list_plugins():iter() do
  if p.type == ptype and p.name == plugin_name then found = p end
end
check(found, "Ardour lists no " .. kind .. " plug-in named " .. plugin_name)
print(string.format("plug-in: %s %s (%s) uid %s, %s", ARDOUR.PluginType.name(found.type), found.name,
  found.creator, found.unique_id, found.path))

-- A MIDI track with the instrument, and a MIDI track feeding it the notes.
local midi, audio = ARDOUR.DataType("midi"), ARDOUR.DataType("audio")
local tracks = Session:new_midi_track(ARDOUR.ChanCount(midi, 1), ARDOUR.ChanCount(audio, 2), true, found,
  nil, nil, 1, "Orvella " .. kind, ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true, false)
check(tracks:size() == 1, "no instrument track")
local track = tracks:front()
local instrument = track:the_instrument()
check(not instrument:isnil(), "the track has no instrument")
local insert = instrument:to_insert()
check(insert:type() == ptype, "the instrument is not a " .. kind)
print(string.format("instrument: %s on track '%s', %s by %s, %d parameters", instrument:display_name(), track:name(),
  ARDOUR.PluginType.name(insert:type()), insert:plugin(0):maker(), insert:plugin(0):parameter_count()))

local keys = Session:new_midi_track(ARDOUR.ChanCount(midi, 1), ARDOUR.ChanCount(midi, 1), true, ARDOUR.PluginInfo(),
  nil, nil, 1, "Keys", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true, false):front()
keys:monitoring_control():set_value(ARDOUR.MonitorChoice.MonitorInput, PBD.GroupControlDisposition.NoGroup)
keys:output():disconnect_all(nil)
track:input():disconnect_all(nil)
check(track:input():connect(track:input():nth(0), keys:output():nth(0):name(), nil) == 0, "cannot connect Keys")

-- Record the chord into a region on the instrument track.
track:rec_enable_control():set_value(1, PBD.GroupControlDisposition.NoGroup)
Session:maybe_enable_record(false)
Session:request_roll(ARDOUR.TransportRequestSource.TRS_UI)
sleep(0.5)
check(Session:actively_recording(), "the session does not record")
local parser = ARDOUR.RawMidiParser()
local sender = keys:to_track():to_midi_track()
local function send(status, key, velocity)
  for _, b in ipairs({status, key, velocity}) do
    if parser:process_byte(b) then
      sender:write_immediate_event(Evoral.EventType.MIDI_EVENT, parser:buffer_size(), parser:midi_buffer())
    end
  end
end
for _, key in ipairs({60, 64, 67}) do send(0x90, key, 100) end
sleep(1.5)
for _, key in ipairs({60, 64, 67}) do send(0x80, key, 0) end
sleep(0.5)
Session:request_stop(false, false, ARDOUR.TransportRequestSource.TRS_UI)
for _ = 1, 50 do if Session:transport_stopped() then break end sleep(0.1) end
sleep(0.5)
track:rec_enable_control():set_value(0, PBD.GroupControlDisposition.NoGroup)
Session:disable_record(false, false)

-- A busy machine may split the take in two regions; the chord must be in them.
local playlist = track:to_track():playlist()
check(playlist:n_regions() >= 1, "no region was recorded")
local keys_found, last = {}, 0
for region in playlist:region_list():iter() do
  local notes = {}
  for note in ARDOUR.LuaAPI.note_list(region:to_midiregion():model()):iter() do
    notes[#notes + 1] = string.format("%d@%s", note:note(), note:time():str())
    keys_found[note:note()] = true
  end
  print(string.format("region: '%s' at %d, %d samples, notes %s", region:name(), region:position():samples(),
    region:length():samples(), table.concat(notes, " ")))
  last = math.max(last, region:position():samples() + region:length():samples())
end
check(keys_found[60] and keys_found[64] and keys_found[67], "the recorded regions miss notes of the chord")

-- Leave one second for the release, then save.
local range = Session:locations():session_range_location()
check(range, "no session range")
range:set_end(Temporal.timepos_t(last + rate), false)
Session:save_state("", false, false, false, false, false)
print("saved: " .. ARDOUR.LuaAPI.build_filename(Session:path(), name .. ".ardour"))
print("ardour_check: session ok")
EOF

# The render script: arg[1] session folder, arg[2] session name, arg[3] the
# WAV's folder, arg[4] its name. ardour7-export (run below) starts the
# export the moment the session is loaded: when Ardour's stop and locate
# before the export take several cycles (thousands of automation controls),
# the instrument track's MIDI is never read in before the export's own seek
# and no note reaches the plug-in. The Lua tool lets a loaded session settle
# for a second before it runs anything.
cat >"$work/render.lua" <<'EOF'
local dir, name, folder, file = arg[1], arg[2], arg[3], arg[4]
local function check(ok, what) if not ok then print("FAIL: " .. what); error(what) end end
check(load_session(dir, name), "cannot load the session")
local range = Session:locations():session_range_location()
check(range, "no session range")
for route in Session:get_routes():iter() do
  local instrument = route:the_instrument()
  if not instrument:isnil() then
    print(string.format("loaded: %s on track '%s', %s", instrument:display_name(), route:name(),
      ARDOUR.PluginType.name(instrument:to_insert():type())))
  end
end
local export = Session:simple_export()
export:set_name(file)
export:set_folder(folder)
export:set_range(range:start():samples(), range:_end():samples())
check(export:set_preset("75969a1c-3133-4694-864b-a1fa50e43348"), "no WAV export preset") -- wav.preset
check(export:check_outputs(), "the master bus has no outputs to export")
check(export:run_export(), "the export failed")
export = nil
collectgarbage()
print("ardour_check: render ok")
EOF

# The RMS level of a WAV file, and whether it is heard.
rms_of() { sox "$1" -n stat 2>&1 | awk '/^RMS     amplitude/ {print $3}'; }
sounds() { awk -v r="${1:-0}" 'BEGIN { exit !(r > 0.001) }'; }

status=0
for kind in VST3 LXVST; do
  sess="$work/session-$kind"
  name="orvella-$kind"
  log="$work/lua-$kind.log"
  say "== $kind: timeout 90 ardour7-lua session.lua $sess $name $kind Orvella $rate"
  timeout 90 ardour7-lua "$work/session.lua" "$sess" "$name" "$kind" Orvella "$rate" >"$log" 2>&1 || true
  grep -E "^(plug-in|instrument|region|saved|FAIL|Error)" "$log" | sed 's/^/  /' || true
  if ! grep -q "^ardour_check: session ok" "$log"; then
    tail -n 20 "$log" >&2
    say "$kind: the session step failed"
    status=1
    continue
  fi
  wav="$work/$name.wav"
  log="$work/render-$kind.log"
  say "$kind: timeout 90 ardour7-lua render.lua $sess $name $work $name"
  rc=0
  timeout 90 ardour7-lua "$work/render.lua" "$sess" "$name" "$work" "$name" >"$log" 2>&1 || rc=$?
  grep -E "^(loaded|FAIL|Error)" "$log" | sed 's/^/  /' || true
  if ! grep -q "^ardour_check: render ok" "$log" || [ ! -s "$wav" ]; then
    tail -n 20 "$log" >&2
    say "$kind: the render failed"
    status=1
    continue
  fi
  # Ardour's Lua tool now and then aborts in its own teardown after an
  # export (with Ardour's own synth plug-in too); the WAV is complete by then.
  [ "$rc" -eq 0 ] || say "$kind: warning: ardour7-lua exited with status $rc after the export"
  sox --i "$wav" | grep -E "Channels|Sample Rate|Duration" | sed 's/^/  /'
  sox "$wav" -n stat 2>&1 | grep -E "Maximum amplitude|RMS     amplitude" | sed 's/^/  /'
  rms="$(rms_of "$wav")"
  if sounds "$rms"; then
    say "$kind: rendered $wav, not silent (RMS $rms)"
  else
    say "$kind: $wav is silent (RMS ${rms:-?})"
    status=1
  fi

  # Ardour's stop and locate at the start of an export visit every automation
  # control of the session: their count decides how long that takes.
  controls="$(grep -o '<Controllable ' "$sess/$name.ardour" | wc -l)"
  say "$kind: the saved session holds $controls automation controls"

  # Ardour's command-line export of the same saved session: it starts the export
  # as soon as the session is loaded. Run ARDOUR_CHECK_EXPORTS times (10 by
  # default) on any CPU, and as many times pinned to one CPU.
  runs="${ARDOUR_CHECK_EXPORTS:-10}"
  cpu="$(taskset -pc $$ | awk -F': ' '{print $2}' | cut -d, -f1 | cut -d- -f1)"
  for pinning in any one; do
    silent=0
    failed=0
    for run in $(seq 1 "$runs"); do
      out="$work/export-$kind-$pinning-$run.wav"
      log="$work/export-$kind-$pinning-$run.log"
      pin=()
      [ "$pinning" = one ] && pin=(taskset -c "$cpu")
      if ! timeout 120 "${pin[@]}" ardour7-export -o "$out" "$sess" "$name" >"$log" 2>&1 || [ ! -s "$out" ]; then
        failed=$((failed + 1))
        continue
      fi
      sounds "$(rms_of "$out")" || silent=$((silent + 1))
    done
    where="on any CPU"
    [ "$pinning" = one ] && where="pinned to CPU $cpu"
    say "$kind: ardour7-export $where: $silent of $runs exports silent, $failed failed"
    if [ "$silent" -ne 0 ] || [ "$failed" -ne 0 ]; then
      status=1
    fi
  done
done

if [ "$status" -ne 0 ]; then
  die "see the messages above${ARDOUR_CHECK_KEEP:+ and the logs in $work}"
fi
say "Ardour scanned, instantiated and rendered Orvella as a VST3 and as a VST2"
