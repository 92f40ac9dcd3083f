#!/bin/bash
# Runs the hive's test of a store on a file system without hard links (FAT,
# exFAT: USB sticks, some shared folders) on such a file system: an exFAT or
# FAT image on a loop device, mounted in a mount namespace of its own (the
# kernel's driver, else exFAT through FUSE). Needs root, loop devices and
# mkfs.exfat or mkfs.vfat; where the machine allows none of it, says why and
# ends with 77 (skipped).
set -u
test_program=$1
skip() { echo "store_nolinks: skipped: $*"; exit 77; }

[ "$(id -u)" = 0 ] || skip "needs root to mount a file system image"
command -v unshare >/dev/null || skip "unshare is missing"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
truncate -s 8M "$work/image"
if command -v mkfs.exfat >/dev/null && mkfs.exfat "$work/image" >/dev/null 2>&1; then
  kinds="exfat"
elif command -v mkfs.vfat >/dev/null && mkfs.vfat "$work/image" >/dev/null 2>&1; then
  kinds="vfat"
else
  skip "neither mkfs.exfat (exfatprogs) nor mkfs.vfat (dosfstools) made an image"
fi
mkdir "$work/mount"

# Inside the namespace: 77 when nothing can be mounted, else the test's status.
unshare -m bash -s "$work" "$kinds" "$test_program" <<'INSIDE'
work=$1 kind=$2 program=$3
mount --make-rprivate / 2>/dev/null
if ! mount -t "$kind" -o loop "$work/image" "$work/mount" 2>"$work/why"; then
  device=$(losetup -f --show "$work/image" 2>>"$work/why") || { cat "$work/why"; exit 77; }
  trap 'losetup -d "$device"' EXIT
  if ! { command -v mount.exfat-fuse >/dev/null && [ "$kind" = exfat ] &&
         mount.exfat-fuse "$device" "$work/mount" 2>>"$work/why"; }; then
    cat "$work/why"
    exit 77
  fi
  trap 'umount "$work/mount"; losetup -d "$device"' EXIT
else
  trap 'umount "$work/mount"' EXIT
fi
TOCKABELLE_NOLINKS_DIR="$work/mount" "$program" --gtest_filter='RegistryHiveWithoutLinks.*' 2>&1
INSIDE
status=$?
[ $status = 77 ] && skip "no file system without links could be mounted here (kernel exfat/vfat, or exfat-fuse)"
exit $status
