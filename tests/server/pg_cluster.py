#!/usr/bin/env python3
"""A private PostgreSQL cluster for the highscore server's tests and load
runs: initdb in a folder, the server run as an unprivileged user (PostgreSQL
refuses root; `nobody` when started as root), listening only on a socket in
that folder.

As a command:  pg_cluster.py start DIR   (prints the URI of database "postgres")
               pg_cluster.py create DIR NAME   (prints the URI of a new database)
               pg_cluster.py stop DIR
"""

import glob
import os
import subprocess
import sys


class ClusterError(Exception):
    pass


class Cluster:
    def __init__(self, folder, options=""):
        self.folder = os.path.abspath(folder)
        self.data = os.path.join(self.folder, "data")
        self.options = options
        bins = sorted(glob.glob("/usr/lib/postgresql/*/bin"), key=lambda p: int(p.split("/")[-2]))
        if not bins:
            raise ClusterError("no PostgreSQL server installed (scripts/install-deps.sh installs it)")
        self.bin = bins[-1]
        self.run_as = ["runuser", "-u", "nobody", "--"] if os.getuid() == 0 else []

    def pg(self, args):
        out = subprocess.run(self.run_as + [os.path.join(self.bin, args[0])] + args[1:],
                             stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=120)
        if out.returncode != 0:
            log = os.path.join(self.folder, "postgres.log")
            raise ClusterError("%s: %s%s" % (args[0], out.stdout, open(log).read() if os.path.exists(log) else ""))

    def init(self):
        os.makedirs(self.folder, exist_ok=True)
        if self.run_as:
            os.chown(self.folder, 65534, 65534)  # nobody
        self.pg(["initdb", "-D", self.data, "-U", "hscore", "-A", "trust", "--no-sync", "-E", "UTF8"])
        self.start()

    def start(self):
        options = "-c listen_addresses='' -c unix_socket_directories='%s' -c max_connections=300 %s" % (
            self.folder, self.options)
        self.pg(["pg_ctl", "-D", self.data, "-l", os.path.join(self.folder, "postgres.log"), "-w", "-t", "60",
                 "-o", options, "start"])

    def stop(self, mode="fast"):
        self.pg(["pg_ctl", "-D", self.data, "-m", mode, "-w", "-t", "60", "stop"])

    def uri(self, database):
        return "postgresql:///%s?host=%s&user=hscore" % (database, self.folder)

    def sql(self, database, query):
        out = subprocess.run(["psql", "-X", "-A", "-t", "-q", "-d", self.uri(database), "-c", query],
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, timeout=300)
        if out.returncode != 0:
            raise ClusterError("psql: " + out.stderr)
        return out.stdout

    def create(self, database):
        self.sql("postgres", "CREATE DATABASE " + database)
        return self.uri(database)


def main():
    if len(sys.argv) < 3 or sys.argv[1] not in ("start", "create", "stop"):
        sys.exit(__doc__)
    cluster = Cluster(sys.argv[2], os.environ.get("PG_OPTIONS", ""))
    try:
        if sys.argv[1] == "start":
            cluster.init()
            print(cluster.uri("postgres"))
        elif sys.argv[1] == "create":
            print(cluster.create(sys.argv[3]))
        else:
            cluster.stop()
    except ClusterError as e:
        sys.exit("pg_cluster: %s" % e)


if __name__ == "__main__":
    main()
