#!/usr/bin/env python3
"""The first day at the desk, walked with the keyboard alone.

Starts a private X display with a window manager, the real client (which starts its local server)
on a fresh database in a temporary folder, and drives it with xdotool keys: log in, a service, a
card type, a member with a card sale, a bill paid with cash and stored value, a second bill
suspended and resumed, the first one voided. After the client has quit, the outcome is read from
the server's database file. A failing step leaves a screenshot in the artefacts folder.
"""

import argparse
import os
import shutil
import signal
import socket
import sqlite3
import subprocess
import sys
import tempfile
import time
from pathlib import Path

WAIT = 20  # seconds a window may take to appear


class WalkError(Exception):
    pass


class Desk:
    def __init__(self, artefacts: Path):
        self.artefacts = artefacts
        self.env = None
        self.step_name = "start"

    # --- the display -------------------------------------------------------------------------

    def x(self, *args, timeout=WAIT, check=True):
        result = subprocess.run(["xdotool", *args], env=self.env, capture_output=True, text=True,
                                timeout=timeout)
        if check and result.returncode != 0:
            raise WalkError(f"xdotool {' '.join(args)}: {result.stderr.strip()}")
        return result.stdout.strip()

    def step(self, name):
        self.step_name = name
        print(f"-- {name}", flush=True)

    def shot(self, name):
        self.artefacts.mkdir(parents=True, exist_ok=True)
        target = self.artefacts / f"{name}.png"
        subprocess.run(["import", "-window", "root", str(target)], env=self.env, timeout=30,
                       capture_output=True)
        return target

    def window(self, title, timeout=WAIT, other_than=None):
        """Waits until a visible window has exactly this title (and is not other_than) and is the
        active one."""
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            # --sync gives up on a window that disappears while it looks (BadWindow): poll instead.
            found = self.x("search", "--onlyvisible", "--name", f"^{title}$", check=False)
            found = [w for w in found.splitlines() if w != other_than]
            if found:
                wid = found[-1]
                self.x("windowactivate", "--sync", wid, check=False, timeout=5)
                if self.x("getactivewindow", check=False) == wid:
                    return wid
            time.sleep(0.05)
        raise WalkError(f"no active window named {title!r} within {timeout} s")

    def wait_active(self, wid, timeout=WAIT):
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            if self.x("getactivewindow", check=False) == wid:
                return
            time.sleep(0.05)
        raise WalkError(f"window {wid} did not become active")

    def gone(self, title, timeout=WAIT):
        """Waits until no visible window has this title."""
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            if not self.x("search", "--onlyvisible", "--name", f"^{title}$", check=False):
                return
            time.sleep(0.05)
        raise WalkError(f"window {title!r} still open after {timeout} s")

    def key(self, *keys):
        self.x("key", "--clearmodifiers", "--delay", "40", *keys)

    def type(self, text):
        self.x("type", "--clearmodifiers", "--delay", "30", text)

    def enter(self, count=1):
        self.key(*["Return"] * count)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def start_display(env):
    """Xvfb on a display number it picks itself, and openbox on it."""
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24",
                             "-nolisten", "tcp"], pass_fds=(write_end,), stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as f:
        number = f.readline().strip()
    if not number:
        raise WalkError("Xvfb did not start")
    env["DISPLAY"] = f":{number}"
    wm = subprocess.Popen(["openbox"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return xvfb, wm


def local_servers(home):
    """The server processes started for this walk: the ones whose ZADUVA_HOME is our folder."""
    wanted = f"ZADUVA_HOME={home}".encode()
    found = []
    for entry in Path("/proc").iterdir():
        if not entry.name.isdigit():
            continue
        try:
            if not os.readlink(entry / "exe").endswith("/Marovi_Zaduva_Server"):
                continue
            if wanted in (entry / "environ").read_bytes().split(b"\0"):
                found.append(int(entry.name))
        except OSError:
            continue
    return found


def stop(pid, timeout=10):
    try:
        os.kill(pid, signal.SIGTERM)
    except ProcessLookupError:
        return
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        try:
            os.kill(pid, 0)
        except ProcessLookupError:
            return
        time.sleep(0.05)
    os.kill(pid, signal.SIGKILL)


MAIN = "Quilora美容院管理系统v6.5"
MESSAGE = "Sunavel美容院管理"  # the title of the shared message boxes
BILL = "会员消费"


def add_service(d, name, price):
    d.enter()
    d.type(name)
    d.enter()
    # The category: the picker opened from the keyboard, Enter on the node below the root, or the
    # category the last record kept.
    if name == "Facial":
        d.key("F4")
        d.key("Down", "Return")
    d.enter()
    d.type(price)
    d.key("F5")


def bill_line(d, code):
    d.type(code)
    d.enter()  # the search lists the service
    d.enter()  # Enter in the list takes it
    d.window("添加护理消费")
    d.key("F5")
    d.gone("添加护理消费")


def pay_mode(d, steps_left):
    """From the search box back to the last payment mode, then that many modes to the left."""
    d.key(*["shift+Tab"] * 4)
    d.key(*["Left"] * steps_left, "space")


def walk(d: Desk):
    d.step("log in")
    d.window("用户登录")
    d.enter(2)  # admin, empty password
    d.window(MESSAGE)  # no password set yet
    d.enter()
    d.window(MAIN)

    d.step("close the day's reminders")
    d.window("每日提醒")  # a fresh shop shows them shortly after the main window
    d.key("Escape")
    d.gone("每日提醒")
    d.window(MAIN)

    d.step("open the services")
    d.key(*["Tab"] * 5)  # from the first tool button past the others to the section buttons
    d.key("Down", "Down", "Down", "Down", "space")  # 基本信息
    d.key("Tab", "Tab", "space")  # 服务项目
    d.window("服务项目设置")

    d.step("add a service category")
    d.key("Tab", "Tab", "Tab")  # the category tree
    d.key("space", "Tab", "space")  # the root selected, 增加
    d.type("Face")
    d.enter()

    d.step("add two services with continue-add")
    d.key("F2")
    d.window("服务项目添加")
    add_service(d, "Facial", "134.4")
    add_service(d, "Massage", "80")
    d.key("Escape")
    d.gone("服务项目添加")
    d.window("服务项目设置")
    d.key("Escape")
    d.window(MAIN)

    d.step("add a card type")
    d.key("Tab", "Tab", "space")  # 会员卡类型
    d.window("会员卡类型")
    d.key("F2")
    d.window("添加会员卡类型")
    d.enter()
    d.type("Gold")
    for value in ("500", "500", "0.8"):
        d.enter()
        d.type(value)
    d.enter(3)  # 产品折扣, the status pair, 备注
    d.type("walk")
    d.enter()  # Enter in the remark saves
    d.gone("添加会员卡类型")
    d.window("会员卡类型")
    d.key("Escape")
    d.window(MAIN)

    d.step("register a member with a card sale")
    d.key(*["shift+Tab"] * 4)  # back to the section buttons
    d.key("Up", "Up", "Up", "Up", "space")  # 会员消费
    d.key("Tab", "Tab", "Tab", "Tab", "space")  # 添加会员
    d.window("添加会员")
    d.enter()
    d.type("Wang")
    d.key("F5")  # no card type yet: the message puts the focus there
    d.window("错误")
    d.enter()
    d.window("添加会员")
    d.key("Down")  # Gold, with its 500.00 on the card for 500.00
    d.key("F5")
    d.window("收费窗口")
    d.key("F5")  # all in cash
    d.gone("添加会员")
    d.window(MAIN)

    d.step("find the member at the desk")
    d.key("shift+Tab", "space")  # 清除信息
    d.key("shift+Tab", "shift+Tab")
    d.type("Wang")
    d.enter()

    d.step("a bill of two services, cash and stored value")
    d.key(*["Tab"] * 9, "space")  # 会员消费
    d.window(BILL)
    bill_line(d, "00001")
    bill_line(d, "00002")
    pay_mode(d, 4)  # 联合结账
    d.key("F5")
    d.window("收费窗口")
    d.type("71.52")  # the cash, focused first
    d.key("F3")  # the stored value
    d.type("100")
    d.key("equal")  # 确定(=)
    d.gone(BILL)
    d.window(MAIN)

    d.step("a second bill suspended")
    d.key("space")
    d.window(BILL)
    bill_line(d, "00002")
    pay_mode(d, 2)  # 临时保存
    d.key("F5")
    d.window("系统提示")
    d.key("y")
    d.gone(BILL)
    d.window(MAIN)

    d.step("the second bill resumed and paid from the card")
    d.key("space")
    d.window(BILL)
    d.key("F5")
    d.gone(BILL)
    d.window(MAIN)

    d.step("void the first bill")
    # From the bill button round past the tool and section buttons, the member search and the
    # panel's buttons and the tab bar into the history list.
    d.key(*["Tab"] * 14)
    d.key("Down")  # the older bill
    d.key("Menu")
    d.key("Down", "Down", "Return")  # 添加消费, 本单作废 (删除临时消费 is disabled)
    question = d.window("系统提示")  # 确定要作废本单据吗?
    d.key("y")
    d.window("系统提示", other_than=question)  # 本单作废完成!
    d.enter()
    d.window(MAIN)

    d.step("quit")
    d.key("Escape")
    d.window("系统提示")
    d.key("y")


def expectations():
    """Queries of the database after the walk and the rows they must give."""
    return [
        ("select Card_Name, Card_Money, Card_Price, Services_DZL from Card_Type", [("Gold", 500.0, 500.0, 0.8)]),
        ("select S_Name, S_Price, NoteName from Services s join Services_Lb c on s.Services_Lb = c.Child_Num "
         "order by S_ID", [("Facial", 134.4, "Face"), ("Massage", 80.0, "Face")]),
        # 500.00 from the card sale, 100.00 of the voided bill given back, 64.00 of the resumed one.
        ("select Member_Name, Member_Money, Member_xfje from Member", [("Wang", 436.0, 64.0)]),
        # The card sale and the resumed bill stand; the voided bill is gone from the bills.
        ("select YS, xj, czk, Consumption_ZT from Member_Account order by id",
         [(500.0, 500.0, 0.0, 1), (64.0, 0.0, 64.0, 2)]),
        # The journal keeps the voided bill, 71.52 cash and 100.00 from the card, and its reversal.
        ("select Fk_zt, YS, xj, czk, Member_Money from Member_Account_FKJL order by id",
         [(0, 500.0, 500.0, 0.0, 500.0), (2, 171.52, 71.52, 100.0, 0.0), (2, 64.0, 0.0, 64.0, 0.0),
          (2, -171.52, -71.52, -100.0, 0.0)]),
        # The balance is its journal: money in less what the card paid.
        ("select sum(Member_Money) - sum(czk) from Member_Account_FKJL", [(436.0,)]),
        ("select T_ID, dj, sl from Member_Consumption", [("00002", 64.0, 1.0)]),
        ("select count(*) from TempSave_Consumption", [(0,)]),
    ]


def check_outcome(db_path: Path):
    con = sqlite3.connect(f"file:{db_path}?mode=ro", uri=True)
    try:
        failures = []
        for sql, want in expectations():
            got = con.execute(sql).fetchall()
            if got != want:
                failures.append(f"{sql}\n   want {want}\n   got  {got}")
        return failures
    finally:
        con.close()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--client", required=True)
    parser.add_argument("--artefacts", required=True)
    args = parser.parse_args()
    for tool in ("Xvfb", "openbox", "xdotool", "import"):
        if not shutil.which(tool):
            print(f"{tool} is missing (scripts/deps.sh installs it)", file=sys.stderr)
            return 1

    artefacts = Path(args.artefacts)
    shutil.rmtree(artefacts, ignore_errors=True)
    home = Path(tempfile.mkdtemp(prefix="zd-walk-"))
    runtime = home / "runtime"
    runtime.mkdir(mode=0o700)
    port = free_port()
    (home / "SysSetup.ini").write_text(
        f"[user]\nSoftVer=1\nserver_name=127.0.0.1\nserver_port={port}\n", encoding="utf-8")
    (home / "Marovi_Zaduva_Server.ini").write_text(f"[server]\nport={port}\n", encoding="utf-8")

    env = {k: v for k, v in os.environ.items() if not k.startswith(("QT_", "DISPLAY", "WAYLAND"))}
    if "ASAN_OPTIONS" in env:
        # The X keyboard library copies atom names with strndup from the end of a reply, which
        # the strict string check reports although the copy stays inside its length.
        env["ASAN_OPTIONS"] += ":strict_string_checks=0"
    env.update({"ZADUVA_HOME": str(home), "XDG_RUNTIME_DIR": str(runtime), "QT_QPA_PLATFORM": "xcb",
                "LANG": "C.UTF-8"})
    d = Desk(artefacts)
    d.env = env
    xvfb = wm = client = None
    code = 1
    try:
        xvfb, wm = start_display(env)
        client = subprocess.Popen([os.path.abspath(args.client)], env=env, cwd=home, stdout=subprocess.DEVNULL,
                                  stderr=open(home / "client.log", "w"))
        d.client = client
        started = time.monotonic()
        walk(d)
        try:
            client.wait(timeout=WAIT)
        except subprocess.TimeoutExpired:
            raise WalkError("the client did not quit")
        for pid in local_servers(home):
            stop(pid)
        if os.environ.get("ZD_WALK_DUMP"):
            con = sqlite3.connect(home / "Marovi_Zaduva.db")
            for sql in os.environ["ZD_WALK_DUMP"].split(";;"):
                print(sql, con.execute(sql).fetchall())
            con.close()
        failures = check_outcome(home / "Marovi_Zaduva.db")
        if failures:
            print("the server holds another outcome:\n" + "\n".join(failures), file=sys.stderr)
        else:
            print(f"walked in {time.monotonic() - started:.0f} s")
            code = 0
    except (WalkError, subprocess.TimeoutExpired) as e:
        shot = d.shot(d.step_name.replace(" ", "_"))
        print(f"step '{d.step_name}' failed: {e}\nscreenshot: {shot}", file=sys.stderr)
        log = home / "client.log"
        if log.exists():
            sys.stderr.write(log.read_text(errors="replace")[-4000:])
    finally:
        if client and client.poll() is None:
            client.kill()
            client.wait()
        for pid in local_servers(home):
            stop(pid)
        for p in (wm, xvfb):
            if p:
                p.terminate()
                try:
                    p.wait(timeout=10)
                except subprocess.TimeoutExpired:
                    p.kill()
        shutil.rmtree(home, ignore_errors=True)
    return code


if __name__ == "__main__":
    sys.path.insert(0, str(Path(__file__).resolve().parent))
    sys.exit(main())
