/* Stands in for uname(2) while tools/manual_screenshots.py takes the manual's
   pictures (loaded with LD_PRELOAD into the desktop program alone), so that
   the about box names a kernel of the system Quorvex is built for, not the
   one of the machine that took the pictures. */
#include <string.h>
#include <sys/utsname.h>

int uname(struct utsname* names) {
  memset(names, 0, sizeof *names);
  strcpy(names->sysname, "Linux");
  strcpy(names->nodename, "debian");
  strcpy(names->release, "6.1.0-28-amd64");
  strcpy(names->version, "#1 SMP PREEMPT_DYNAMIC Debian 6.1.119-1");
  strcpy(names->machine, "x86_64");
  return 0;
}
