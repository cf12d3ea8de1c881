/* avrdude's serial port in a page: a Web Serial port, which the page has asked the user for and
 * hands to the module as Module.webSerial, an object of promises:
 *   open(baud) -> error text or ""     send(bytes) -> error text or ""
 *   receive(count, ms) -> exactly count bytes, or null when they did not come within ms
 *   drain(ms) -> bytes thrown away     setSignals(on) -> error text or ""     close()
 * Each call waits through Asyncify, as avrdude's POSIX backend waits in select(). The messages
 * are that backend's, so that a tool reading avrdude's output reads the same words.
 * And avrdude's terminal (-t) in a page: its commands come from Module.terminalLine(), a promise
 * of the next line the page hands it. */
#include "ac_cfg.h" /* first, as in every avrdude source */
#include "avrdude.h"
#include "libavrdude.h"

#include <emscripten.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

long serial_recv_timeout = 5000; /* ms */
long serial_drain_timeout = 250; /* ms */

/* Each returns a malloc'ed error text (empty for none), or for receive 0 / -1. Their bodies are
 * JavaScript, which the C formatter would mangle. */
// clang-format off
EM_ASYNC_JS(char*, web_serial_open, (long baud), {
    return allocateUTF8(await Module.webSerial.open(baud));
});
EM_ASYNC_JS(char*, web_serial_send, (const unsigned char* data, size_t length), {
    return allocateUTF8(await Module.webSerial.send(HEAPU8.slice(data, data + length)));
});
EM_ASYNC_JS(int, web_serial_receive, (unsigned char* data, size_t length, long timeout), {
    const bytes = await Module.webSerial.receive(length, timeout);
    if (bytes === null) {
        return -1;
    }
    HEAPU8.set(bytes, data);
    return 0;
});
EM_ASYNC_JS(int, web_serial_drain, (long timeout), {
    return await Module.webSerial.drain(timeout);
});
EM_ASYNC_JS(char*, web_serial_set_signals, (int on), {
    return allocateUTF8(await Module.webSerial.setSignals(on !== 0));
});
EM_ASYNC_JS(void, web_serial_close, (void), {
    await Module.webSerial.close();
});
EM_ASYNC_JS(char*, web_terminal_line, (void), {
    const line = await Module.terminalLine();
    return line === null ? 0 : allocateUTF8(line);
});
// clang-format on

/* Whether a call went well; its error is reported as avrdude's own backend reports it. */
static int succeeded(char* error, const char* what, const char* port) {
    const int ok = error[0] == '\0';
    if (!ok) {
        if (port != NULL) {
            pmsg_ext_error("cannot open port %s: %s\n", port, error);
        } else {
            pmsg_ext_error("%s: %s\n", what, error);
        }
    }
    free(error);
    return ok;
}

static int ser_open(const char* port, union pinfo pinfo, union filedescriptor* fdp) {
    fdp->ifd = 0; /* there is one port: the one the user chose */
    return succeeded(web_serial_open(pinfo.serialinfo.baud), NULL, port) ? 0 : -1;
}

/* Web Serial takes the baud rate when it opens the port: a new one reopens it. */
static int ser_setparams(const union filedescriptor* fd, long baud, unsigned long cflags) {
    (void)fd;
    (void)cflags;
    web_serial_close();
    return succeeded(web_serial_open(baud), "cannot set the baud rate", NULL) ? 0 : -1;
}

static void ser_close(union filedescriptor* fd) {
    (void)fd;
    web_serial_close();
}

static int ser_send(const union filedescriptor* fd, const unsigned char* buf, size_t buflen) {
    (void)fd;
    if (buflen == 0) {
        return 0;
    }
    return succeeded(web_serial_send(buf, buflen), "unable to write", NULL) ? 0 : -1;
}

static int ser_recv(const union filedescriptor* fd, unsigned char* buf, size_t buflen) {
    (void)fd;
    if (web_serial_receive(buf, buflen, serial_recv_timeout) != 0) {
        pmsg_notice2("ser_recv(): programmer is not responding\n");
        return -1;
    }
    return 0;
}

static int ser_drain(const union filedescriptor* fd, int display) {
    (void)fd;
    if (display) {
        msg_info("drain>");
    }
    web_serial_drain(serial_drain_timeout);
    if (display) {
        msg_info("<drain\n");
    }
    return 0;
}

static int ser_set_dtr_rts(const union filedescriptor* fd, int is_on) {
    (void)fd;
    return succeeded(web_serial_set_signals(is_on), "cannot set DTR and RTS", NULL) ? 0 : -1;
}

struct serial_device serial_serdev = {
    .open = ser_open,
    .setparams = ser_setparams,
    .close = ser_close,
    .send = ser_send,
    .recv = ser_recv,
    .drain = ser_drain,
    .set_dtr_rts = ser_set_dtr_rts,
    .flags = SERDEV_FL_CANSETSPEED,
};

struct serial_device* serdev = &serial_serdev;

/* avrdude's main, and then the end of the program with its exit code, as avrdude's own exits end
 * it: so that every way out of avrdude reaches Module.onExit. */
int main(int argc, char* argv[]);

EMSCRIPTEN_KEEPALIVE int vardel_avrdude(int argc, char* argv[]) {
    exit(main(argc, argv));
}

/* avrdude draws its progress bars for a terminal as lines it redraws, and for anything else as
 * marks it adds: the page reads the marks as they come. */
int isatty(int fd) {
    (void)fd;
    return 0;
}

/* avrdude's pauses (the reset of a board through DTR, the waits of its protocols) let the page
 * run on instead of holding it. */
int usleep(useconds_t microseconds) {
    emscripten_sleep(microseconds / 1000);
    return 0;
}

/* avrdude's terminal, built without readline, reads each command with fgets(stdin) and quits at
 * the end of its input. The link hands every call of fgets here (--wrap=fgets): for stdin the
 * line comes from the page, which waits until the tool has decided what to send, as a program's
 * input waits on a pipe; any other stream (avrdude reads its Intel HEX files so) is read by the C
 * library's own fgets. Each line is echoed after the prompt, as readline echoes it in Debian's
 * build: so every prompt begins a line of the output, also after a command that printed nothing
 * there (a dump that failed). */
char* __real_fgets(char* buffer, int size, FILE* stream);

char* __wrap_fgets(char* buffer, int size, FILE* stream) {
    /* What is left of the line the page handed last, when a call took less than all of it. */
    static char* line = NULL;
    static size_t taken = 0;
    if (stream != stdin) {
        return __real_fgets(buffer, size, stream);
    }
    /* As fgets: room for no character gives an empty text, no room at all nothing. */
    if (size <= 1) {
        if (size == 1) {
            buffer[0] = '\0';
            return buffer;
        }
        return NULL;
    }
    int length = 0;
    while (length < size - 1) {
        if (line == NULL || line[taken] == '\0') {
            free(line);
            taken = 0;
            line = web_terminal_line();
            if (line == NULL) {
                break; /* the end of the input */
            }
            fputs(line, stdout);
            fflush(stdout);
            continue;
        }
        const char c = line[taken++];
        buffer[length++] = c;
        if (c == '\n') {
            break;
        }
    }
    if (length == 0) {
        return NULL;
    }
    buffer[length] = '\0';
    return buffer;
}
