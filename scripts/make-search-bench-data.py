#!/usr/bin/env python3
"""Data for bench/search: a folder tree of 200,000 files in 15,000 folders
and a list of 1,075,000 paths, a third of the names Chinese. Both are made
from one seeded generator, so every run measures the same data.

usage: make-search-bench-data.py <folder>   (writes <folder>/tree, <folder>/list.txt)
"""

import os
import random
import sys

FOLDERS = 15000
FILES = 200000
LIST_PATHS = 1075000

LATIN = ["report", "final", "notes", "backup", "Photo", "IMG", "setup", "readme", "Music",
         "draft", "invoice", "project", "budget", "summary", "design", "meeting", "travel",
         "resume", "data", "config", "build", "test", "src", "lib", "doc", "video", "2021",
         "2022", "v2", "old"]
# Common words of GB2312 level 1, so that every one has pinyin and initials.
CHINESE = ["文件", "报告", "项目", "照片", "音乐", "视频", "下载", "文档", "工作", "学习",
           "会议", "计划", "总结", "合同", "发票", "设计", "图片", "资料", "备份", "笔记",
           "旅行", "家庭", "数据", "表格", "演示", "简历", "通知", "课程", "作业", "相册"]
SUFFIXES = [".txt", ".png", ".jpg", ".pdf", ".docx", ".xlsx", ".md", ".sh", ".desktop", "",
            ".mp3", ".zip"]


def name(rng, index):
    if index % 3 == 0:
        words = rng.sample(CHINESE, rng.randint(1, 3))
        text = "".join(words)
        if rng.random() < 0.3:
            text = rng.choice(LATIN) + text
    else:
        words = [rng.choice(LATIN) for _ in range(rng.randint(1, 3))]
        text = rng.choice([" ", "_", "-"]).join(words)
    if rng.random() < 0.4:
        text += "_%d" % rng.randint(1, 999)
    return text + rng.choice(SUFFIXES)


def folder_name(rng, index):
    if index % 3 == 0:
        return "".join(rng.sample(CHINESE, rng.randint(1, 2))) + str(index)
    return rng.choice(LATIN) + "_" + str(index)


def folders(rng, root):
    """FOLDERS folders, breadth first, a few levels deep."""
    paths = [root]
    made = []
    i = 0
    while len(made) < FOLDERS:
        parent = paths[i % len(paths)]
        for _ in range(rng.randint(3, 12)):
            if len(made) == FOLDERS:
                break
            path = os.path.join(parent, folder_name(rng, len(made)))
            made.append(path)
            paths.append(path)
        i += 1
    return made


def make_tree(root):
    rng = random.Random(20241214)
    done = os.path.join(root, ".complete")
    if os.path.exists(done):
        return
    dirs = folders(rng, root)
    for d in dirs:
        os.makedirs(d, exist_ok=True)
    for i in range(FILES):
        path = os.path.join(rng.choice(dirs), name(rng, i))
        if os.path.exists(path):
            stem, dot, suffix = path.rpartition(".")
            path = "%s~%d.%s" % (stem, i, suffix) if dot and "/" not in suffix else "%s~%d" % (path, i)
        with open(path, "w") as f:
            f.write("x")
    open(done, "w").close()


def make_list(path):
    # A list of another length (made by an older version) is made again.
    if os.path.exists(path):
        with open(path, "rb") as f:
            if sum(1 for _ in f) == LIST_PATHS:
                return
    rng = random.Random(20241215)
    dirs = folders(rng, "/home/user")
    with open(path + ".part", "w", encoding="utf-8") as out:
        for i in range(LIST_PATHS):
            out.write(os.path.join(rng.choice(dirs), name(rng, i)) + "\n")
    os.rename(path + ".part", path)


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    base = sys.argv[1]
    os.makedirs(base, exist_ok=True)
    make_tree(os.path.join(base, "tree"))
    make_list(os.path.join(base, "list.txt"))


if __name__ == "__main__":
    main()
