# Sourced by the build and test scripts: each phase prints its heading and, once
# it ends (or the script stops), how long it took, so a CI log shows where the
# time goes.
phase_name=''
phase_started=0

phase_end() {
  if [[ -n $phase_name ]]; then
    local took=$((SECONDS - phase_started))
    printf '==> %s: %dm%02ds\n' "$phase_name" $((took / 60)) $((took % 60))
    phase_name=''
  fi
}

phase() {
  phase_end
  phase_name="$*"
  phase_started=$SECONDS
  printf '\n==> %s\n' "$*"
}
