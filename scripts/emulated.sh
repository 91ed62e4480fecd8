#!/usr/bin/env bash
# Runs one command in an emulated machine that executes 32-bit x86 code, for machines whose own
# processor cannot (README: The build and its two Windows flavours):
#   emulated.sh BUILD SECONDS command [args...]
# QEMU's system emulator (TCG: no KVM here) boots Debian's kernel from a small initramfs of our
# own, made once and kept under BUILD/.emulated, keyed by the kernel. The machine's own root is
# shared read-only under a tmpfs overlay, so its own Wine, Xvfb and fonts run inside; this
# source tree is shared read-only and BUILD read-write, each at its own path (the machine's /tmp
# is its own, and a clone there would be hidden). The command runs there as root, in the caller's folder,
# with the caller's PATH, locale and ORVANDEL_* settings, for at most SECONDS.
# Its output comes back as it is written, and this exits with its exit code: 124 when it ran
# out of time, and 97 when the machine itself did not come up or died before the command
# ended, with the console's last lines.
set -euo pipefail
build=$(realpath "$1") limit=$2
shift 2
[ $# -gt 0 ] || { echo "usage: emulated.sh BUILD SECONDS command [args...]" >&2; exit 2; }
machine_failed=97
here=$(dirname "$(realpath "$0")")
source_tree=$(dirname "$here")
cpus=${ORVANDEL_EMULATED_CPUS:-$(($(nproc) < 8 ? $(nproc) : 8))}
memory_mb=${ORVANDEL_EMULATED_MEMORY_MB:-6144}
modules=(virtio_ring virtio virtio_pci_modern_dev virtio_pci_legacy_dev virtio_pci 9pnet 9pnet_virtio
         netfs fscache 9p overlay)

fail() { echo "emulated: $*" >&2; exit "$machine_failed"; }

# The paths go to the guest on the kernel's command line, which splits at spaces.
case $build$source_tree$PWD in
  *[[:space:]\"\'\\]*) fail "a folder with a space or a quote cannot be shared: $build, $source_tree, $PWD" ;;
esac

# The newest kernel whose modules are here, with 9p among them.
kernel="" release=""
for image in $(ls -1 /boot/vmlinuz-* 2>/dev/null | sort -V -r); do
  candidate=${image#/boot/vmlinuz-}
  if [ -r "$image" ] && [ -n "$(find "/lib/modules/$candidate/kernel/fs/9p" -name '9p.ko*' 2>/dev/null)" ]; then
    kernel=$image release=$candidate
    break
  fi
done
[ -n "$kernel" ] || fail "no readable kernel in /boot with its 9p module in /lib/modules (scripts/setup.sh installs linux-image-amd64)"
# ORVANDEL_EMULATOR replaces QEMU (the harness tests put a machine of their own there).
emulator=${ORVANDEL_EMULATOR:-qemu-system-x86_64}
command -v "$emulator" >/dev/null || fail "$emulator is not installed (scripts/setup.sh installs qemu-system-x86)"

state=$build/.emulated
mkdir -p "$state"
initrd=$state/initramfs-$release.cpio.gz

make_initramfs() {
  local root module file
  root=$(mktemp -d)
  mkdir -p "$root"/{bin,dev,proc,sys,lower,rw,root,modules}
  cp "$(command -v busybox)" "$root/bin/busybox"
  # Asked of the loader, not of file(1), which set-up does not install.
  ! ldd "$root/bin/busybox" >/dev/null 2>&1 ||
    { rm -rf "$root"; fail "busybox is not the static one (scripts/setup.sh installs busybox-static)"; }
  for module in "${modules[@]}"; do
    file=$(modinfo -k "$release" -n "$module" 2>/dev/null) || { rm -rf "$root"; fail "kernel $release has no module $module"; }
    case $file in
      *.ko) cp "$file" "$root/modules/$module.ko" ;;
      *.ko.xz) xz -dc "$file" >"$root/modules/$module.ko" ;;
      *.ko.zst) zstd -qdc "$file" >"$root/modules/$module.ko" ;;
      *) rm -rf "$root"; fail "module $file is in a form this cannot unpack" ;;
    esac
  done
  printf '%s\n' "${modules[@]}" >"$root/modules/order"
  cp "$here/emulated-init.sh" "$root/init"
  chmod +x "$root/init"
  (cd "$root" && find . | cpio -o -H newc --quiet | gzip -1) >"$initrd.part"
  mv "$initrd.part" "$initrd"
  rm -rf "$root"
}
# Remade when the init script is newer than the image.
[ -f "$initrd" ] && [ "$initrd" -nt "$here/emulated-init.sh" ] || make_initramfs

# The command, its settings and its answer pass through a folder of the shared build.
run=$(mktemp -d "$state/run.XXXXXX")
qemu_pid="" follower=""
cleanup() {
  [ -n "$qemu_pid" ] && kill "$qemu_pid" 2>/dev/null || true
  [ -n "$follower" ] && kill "$follower" 2>/dev/null || true
  rm -rf "$run"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
{
  echo "export PATH=$(printf '%q' "$PATH") HOME=$(printf '%q' "${HOME:-/root}")"
  for name in $(compgen -e | grep -E '^(LC_|LANG$|ORVANDEL_|CTEST_|WINEDEBUG$|WINEDLLOVERRIDES$)' || true); do
    echo "export $name=$(printf '%q' "${!name}")"
  done
  echo "export ORVANDEL_EMULATED=1"
  echo "cd $(printf '%q' "$PWD")"
  printf 'exec timeout -k 10 %q' "$limit"
  printf ' %q' "$@"
  echo
} >"$run/command.sh"
: >"$run/output"

console=$run/console
# The guest's own limit ends the command; this one ends a machine that hangs beside it.
timeout -k 10 $((limit + 300)) "$emulator" -accel tcg,thread=multi -cpu max,-smap -M pc \
  -smp "$cpus" -m "$memory_mb" -nographic -no-reboot -nodefaults -serial "file:$console" -monitor none \
  -kernel "$kernel" -initrd "$initrd" \
  -append "console=ttyS0 panic=-1 quiet orvandel.source=$source_tree orvandel.build=$build orvandel.run=$run" \
  -virtfs "local,path=$source_tree,mount_tag=source,security_model=passthrough,readonly=on,multidevs=remap" \
  -virtfs "local,path=/,mount_tag=hostroot,security_model=passthrough,readonly=on,multidevs=remap" \
  -virtfs "local,path=$build,mount_tag=build,security_model=passthrough,multidevs=remap" \
  </dev/null >"$run/qemu" 2>&1 &
qemu_pid=$!
tail -n +1 -s 0.5 -f --pid="$qemu_pid" "$run/output" &
follower=$!
wait "$qemu_pid" && qemu_status=0 || qemu_status=$?
qemu_pid=""
wait "$follower" 2>/dev/null || true
follower=""
if [ -f "$run/status" ]; then
  exit "$(cat "$run/status")"
fi
if [ -f "$run/started" ]; then
  echo "emulated: the machine died while the command ran (qemu status $qemu_status); its console ended:" >&2
else
  echo "emulated: the machine did not come up (qemu status $qemu_status); its console ended:" >&2
fi
tail -n 20 "$console" "$run/qemu" 2>/dev/null | sed 's/^/  /' >&2
exit "$machine_failed"
