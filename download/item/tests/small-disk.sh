#!/usr/bin/env bash
# A small file system for the full-disk case of the transfer tests:
#   small-disk.sh mount DIR     mounts a 512 KiB tmpfs on DIR and leaves DIR/mounted
#   small-disk.sh unmount DIR   unmounts it
# Where the machine allows no mount, nothing is mounted and the test skips with a message;
# either way the step itself succeeds.
set -u
dir=$2
case $1 in
  mount)
    mkdir -p "$dir"
    mountpoint -q "$dir" && umount "$dir"
    if mount -t tmpfs -o size=512k,mode=0777 quarrow-small-disk "$dir" 2>/dev/null; then
      touch "$dir/mounted"
      echo "small-disk: 512 KiB tmpfs on $dir"
    else
      echo "small-disk: no mount rights here; the full-disk case will skip"
    fi
    ;;
  unmount)
    mountpoint -q "$dir" && umount "$dir"
    rm -rf "$dir"
    ;;
esac
exit 0
