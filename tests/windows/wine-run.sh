# Sourced by the Windows comparisons. wine_run OUT ERR PROGRAM [ARG...] runs PROGRAM under Wine,
# its standard output into OUT and its standard error into ERR, and returns its exit status.
# Wine itself can break off on a loaded machine ("wine client error:0: recvmsg: Connection reset
# by peer", a wineserver that went away): that is no answer of the program's, so the run is made
# once more, and said so on standard error. When Wine fails the second time as well, wine_run
# returns 125 with wine_error holding Wine's words: the caller counts that as a failure, never as
# a pass. wine_reruns counts the runs made again; wine_prefix, when set, goes before "wine" (a
# /usr/bin/time, say).
wine_error=""
wine_prefix=()
wine_reruns=0
wine_own_pattern='^wine client error|^wineserver|^wine: .*(server|recvmsg|socket|connect)'

wine_run() {
  local out=$1 err=$2 rc attempt own=""
  shift 2
  wine_error=""
  for attempt in 1 2; do
    rc=0
    "${wine_prefix[@]}" wine "$@" >"$out" 2>"$err" </dev/null || rc=$?
    own=$(grep -m 1 -E "$wine_own_pattern" "$err" || true)
    [ -z "$own" ] && return "$rc"
    if [ "$attempt" = 1 ]; then
      wine_reruns=$((wine_reruns + 1))
      echo "WINE  $(basename "$1") $*: Wine's own error ($own); running it once more" >&2
      # The server may be gone with it; a persistent one again for the runs after this one.
      wineserver -p >/dev/null 2>&1 || true
    fi
  done
  wine_error=$own
  return 125
}
