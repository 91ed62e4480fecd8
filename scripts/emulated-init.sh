#!/bin/busybox sh
# The first process of the emulated machine (scripts/emulated.sh puts it into the initramfs):
# mounts the machine's root read-only under a tmpfs overlay and the build folder read-write,
# runs the command written into the run folder, leaves its exit code there and powers off.
/bin/busybox --install -s /bin
mount -t proc proc /proc
mount -t sysfs sys /sys
mount -t devtmpfs dev /dev
for module in $(cat /modules/order); do
  insmod "/modules/$module.ko" || echo "init: module $module did not load"
done
source="" build="" run=""
for word in $(cat /proc/cmdline); do
  case $word in
    orvandel.source=*) source=${word#orvandel.source=} ;;
    orvandel.build=*) build=${word#orvandel.build=} ;;
    orvandel.run=*) run=${word#orvandel.run=} ;;
  esac
done
share="trans=virtio,version=9p2000.L,msize=512000,cache=loose"
# A mount that fails leaves no status file: the host says the machine did not come up.
mount -t 9p -o "ro,$share" hostroot /lower || { echo "init: the root share did not mount"; echo o >/proc/sysrq-trigger; }
mount -t tmpfs -o mode=755 rw /rw
mkdir -p /rw/upper /rw/work
mount -t overlay -o lowerdir=/lower,upperdir=/rw/upper,workdir=/rw/work overlay /root ||
  { echo "init: the overlay did not mount"; echo o >/proc/sysrq-trigger; }
mount -t proc proc /root/proc
mount -t sysfs sys /root/sys
mount -t devtmpfs dev /root/dev
mkdir -p /root/dev/pts /root/dev/shm
mount -t devpts devpts /root/dev/pts
# What udev would add: bash's process substitution opens /dev/fd/N.
ln -sf /proc/self/fd /root/dev/fd
ln -sf /proc/self/fd/0 /root/dev/stdin
ln -sf /proc/self/fd/1 /root/dev/stdout
ln -sf /proc/self/fd/2 /root/dev/stderr
mount -t tmpfs -o mode=1777 shm /root/dev/shm
mount -t tmpfs -o mode=1777 tmp /root/tmp
# The host's own /run holds its sockets and pids, which mean nothing here.
mount -t tmpfs -o mode=755 run /root/run
# Last, so that no mount above hides them (a clone under /tmp); the build inside the tree.
mkdir -p "/root$source"
mount -t 9p -o "ro,$share" source "/root$source" || { echo "init: the source share did not mount"; echo o >/proc/sysrq-trigger; }
mkdir -p "/root$build"
mount -t 9p -o "$share" build "/root$build" || { echo "init: the build share did not mount"; echo o >/proc/sysrq-trigger; }
ip link set lo up 2>/dev/null
hostname emulated
touch "/root$run/started"
chroot /root /bin/bash "$run/command.sh" >>"/root$run/output" 2>&1
echo $? >"/root$run/status.part"
mv "/root$run/status.part" "/root$run/status"
sync
echo o >/proc/sysrq-trigger
sleep 30
