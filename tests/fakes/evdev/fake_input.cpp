// A fake input device folder for tests: a FUSE file system whose event*
// nodes answer the ioctls libevdev asks of a keyboard or a mouse and hand
// out the events a test injects. Our machines have no /dev/input and no
// uinput; this is how the evdev listener meets devices here.
//
//   fake_input MOUNTPOINT [NAME:KIND:MODE ...]     (KIND: keyboard, mouse, other)
//
// Runs in the foreground until unmounted (fusermount3 -u). Every opener of a
// node gets its own queue of events, as from the kernel. The test drives it
// through MOUNTPOINT/control, one command a line:
//   kind NAME KIND            the kind of the node created next under NAME
//   key NAME CODE VALUE       an EV_KEY event and its SYN_REPORT
//   unplug NAME               the device is gone: poll says POLLHUP, reads ENODEV
//   hold NAME CODE VALUE      a key's state changes with its event lost
//   dropped NAME              SYN_DROPPED, as when a client's queue overflows;
//                             the keys held then are what EVIOCGKEY tells
// Creating a node (open with O_CREAT), chmod and unlink through the mount
// are what udev does on hot-plug, and inotify sees them.
#define FUSE_USE_VERSION 35
#include <fuse.h>
#include <linux/input.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

namespace {

enum class Kind { Keyboard, Mouse, Other };

struct Client {
  std::deque<input_event> queue;
  clockid_t clock = CLOCK_REALTIME;
  fuse_pollhandle* poll = nullptr;
  bool gone = false;
  std::string node;
};

struct Node {
  Kind kind = Kind::Keyboard;
  std::vector<bool> held = std::vector<bool>(KEY_CNT);
  mode_t mode = 0644;
  uid_t uid = 0;
  gid_t gid = 0;
};

std::mutex lock;
std::map<std::string, Node> nodes;          // by name
std::map<std::string, Kind> presetKinds;    // for nodes created next
std::map<uint64_t, std::unique_ptr<Client>> clients;
uint64_t nextClient = 1;
std::string controlText;  // a partial command line

Kind kindOf(const std::string& word) {
  if (word == "mouse") return Kind::Mouse;
  if (word == "other") return Kind::Other;
  return Kind::Keyboard;
}

std::string nameOf(const char* path) { return path[0] == '/' ? path + 1 : path; }

void wake(Client& client) {
  if (client.poll) {
    fuse_notify_poll(client.poll);
    fuse_pollhandle_destroy(client.poll);
    client.poll = nullptr;
  }
}

void emit(const std::string& name, unsigned short type, unsigned short code, int value) {
  for (auto& [id, client] : clients) {
    if (client->node != name || client->gone) continue;
    timespec now{};
    clock_gettime(client->clock, &now);
    for (const auto& [t, c, v] : {std::tuple<unsigned short, unsigned short, int>{type, code, value},
                                  {EV_SYN, SYN_REPORT, 0}}) {
      input_event event{};
      event.input_event_sec = now.tv_sec;
      event.input_event_usec = now.tv_nsec / 1000;
      event.type = t;
      event.code = c;
      event.value = v;
      client->queue.push_back(event);
    }
    wake(*client);
  }
}

void command(const std::string& line) {
  std::istringstream words(line);
  std::string verb, name;
  words >> verb >> name;
  if (verb == "kind") {
    std::string kind;
    words >> kind;
    presetKinds[name] = kindOf(kind);
  } else if (verb == "key") {
    int code = 0, value = 0;
    words >> code >> value;
    if (auto node = nodes.find(name); node != nodes.end() && code >= 0 && code < KEY_CNT) {
      node->second.held[static_cast<size_t>(code)] = value != 0;
    }
    emit(name, EV_KEY, static_cast<unsigned short>(code), value);
  } else if (verb == "hold") {
    int code = 0, value = 0;
    words >> code >> value;
    if (auto node = nodes.find(name); node != nodes.end() && code >= 0 && code < KEY_CNT) {
      node->second.held[static_cast<size_t>(code)] = value != 0;
    }
  } else if (verb == "dropped") {
    emit(name, EV_SYN, SYN_DROPPED, 0);
  } else if (verb == "unplug") {
    for (auto& [id, client] : clients) {
      if (client->node == name) {
        client->gone = true;
        wake(*client);
      }
    }
  }
}

// --- the device's answers to libevdev --------------------------------------

void setBit(unsigned char* bits, size_t size, unsigned bit) {
  if (bit / 8 < size) bits[bit / 8] |= static_cast<unsigned char>(1u << (bit % 8));
}

int answerIoctl(const Node& node, Client& client, unsigned cmd, void* data) {
  if (_IOC_TYPE(cmd) != 'E') return -ENOTTY;
  const unsigned nr = _IOC_NR(cmd);
  const size_t size = _IOC_SIZE(cmd);
  auto* bytes = static_cast<unsigned char*>(data);
  if (cmd == EVIOCGVERSION) {
    *static_cast<int*>(data) = EV_VERSION;
    return 0;
  }
  if (cmd == EVIOCGID) {
    input_id id{BUS_USB, 0x1234, static_cast<unsigned short>(node.kind == Kind::Mouse ? 2 : 1), 1};
    std::memcpy(data, &id, sizeof id);
    return 0;
  }
  if (cmd == EVIOCSCLOCKID) {
    const int clock = *static_cast<const int*>(data);
    if (clock != CLOCK_REALTIME && clock != CLOCK_MONOTONIC) return -EINVAL;
    client.clock = clock;
    return 0;
  }
  if (cmd == EVIOCGRAB) return 0;
  if (_IOC_DIR(cmd) != _IOC_READ || !data) return -ENOTTY;
  std::memset(data, 0, size);
  if (nr == _IOC_NR(EVIOCGNAME(0))) {
    const char* name = node.kind == Kind::Mouse ? "Fake Mouse" : node.kind == Kind::Keyboard ? "Fake Keyboard" : "Fake Button";
    std::strncpy(static_cast<char*>(data), name, size ? size - 1 : 0);
    return static_cast<int>(std::strlen(static_cast<char*>(data)) + 1);
  }
  if (nr == _IOC_NR(EVIOCGPHYS(0)) || nr == _IOC_NR(EVIOCGUNIQ(0))) return -ENOENT;
  if (nr == _IOC_NR(EVIOCGKEY(0))) {
    for (unsigned key = 0; key < KEY_CNT; ++key) {
      if (node.held[key]) setBit(bytes, size, key);
    }
    return static_cast<int>(size);
  }
  if (nr == _IOC_NR(EVIOCGPROP(0)) || nr == _IOC_NR(EVIOCGLED(0)) || nr == _IOC_NR(EVIOCGSW(0))) {
    return static_cast<int>(size);  // no properties, no LEDs or switches
  }
  if (nr >= _IOC_NR(EVIOCGBIT(0, 0)) && nr < _IOC_NR(EVIOCGBIT(EV_MAX, 0))) {
    const unsigned type = nr - _IOC_NR(EVIOCGBIT(0, 0));
    if (type == 0) {
      setBit(bytes, size, EV_SYN);
      setBit(bytes, size, EV_KEY);
      if (node.kind == Kind::Mouse) setBit(bytes, size, EV_REL);
    } else if (type == EV_KEY) {
      if (node.kind == Kind::Keyboard) {
        for (unsigned key = KEY_ESC; key <= KEY_F12; ++key) setBit(bytes, size, key);
      } else if (node.kind == Kind::Mouse) {
        for (unsigned button : {BTN_LEFT, BTN_RIGHT, BTN_MIDDLE}) setBit(bytes, size, button);
      } else {
        setBit(bytes, size, KEY_POWER);
      }
    } else if (type == EV_REL && node.kind == Kind::Mouse) {
      for (unsigned axis : {REL_X, REL_Y, REL_WHEEL}) setBit(bytes, size, axis);
    }
    return static_cast<int>(size);
  }
  return -EINVAL;
}

// --- the file system -------------------------------------------------------

int doGetattr(const char* path, struct stat* st, fuse_file_info*) {
  std::lock_guard guard(lock);
  std::memset(st, 0, sizeof *st);
  const std::string name = nameOf(path);
  if (name.empty()) {
    st->st_mode = S_IFDIR | 0755;
    st->st_nlink = 2;
    return 0;
  }
  if (name == "control") {
    st->st_mode = S_IFREG | 0600;
    st->st_nlink = 1;
    return 0;
  }
  auto found = nodes.find(name);
  if (found == nodes.end()) return -ENOENT;
  st->st_mode = S_IFREG | found->second.mode;
  st->st_uid = found->second.uid;
  st->st_gid = found->second.gid;
  st->st_nlink = 1;
  return 0;
}

int doReaddir(const char* path, void* buffer, fuse_fill_dir_t fill, off_t, fuse_file_info*, fuse_readdir_flags) {
  if (std::strcmp(path, "/") != 0) return -ENOTDIR;
  std::lock_guard guard(lock);
  fill(buffer, ".", nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
  fill(buffer, "..", nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
  fill(buffer, "control", nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
  for (const auto& [name, node] : nodes) fill(buffer, name.c_str(), nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
  return 0;
}

int openClient(const std::string& name, fuse_file_info* fi) {
  auto client = std::make_unique<Client>();
  client->node = name;
  fi->fh = nextClient++;
  fi->direct_io = 1;
  fi->nonseekable = 1;
  clients[fi->fh] = std::move(client);
  return 0;
}

int doOpen(const char* path, fuse_file_info* fi) {
  std::lock_guard guard(lock);
  const std::string name = nameOf(path);
  if (name == "control") {
    fi->fh = 0;
    fi->direct_io = 1;
    return 0;
  }
  if (!nodes.count(name)) return -ENOENT;
  return openClient(name, fi);
}

int doCreate(const char* path, mode_t mode, fuse_file_info* fi) {
  std::lock_guard guard(lock);
  const std::string name = nameOf(path);
  Node node;
  if (auto preset = presetKinds.find(name); preset != presetKinds.end()) node.kind = preset->second;
  node.mode = mode & 07777;
  node.uid = fuse_get_context()->uid;
  node.gid = fuse_get_context()->gid;
  nodes[name] = node;
  return openClient(name, fi);
}

int doChmod(const char* path, mode_t mode, fuse_file_info*) {
  std::lock_guard guard(lock);
  auto found = nodes.find(nameOf(path));
  if (found == nodes.end()) return -ENOENT;
  found->second.mode = mode & 07777;
  return 0;
}

int doChown(const char* path, uid_t uid, gid_t gid, fuse_file_info*) {
  std::lock_guard guard(lock);
  auto found = nodes.find(nameOf(path));
  if (found == nodes.end()) return -ENOENT;
  if (uid != static_cast<uid_t>(-1)) found->second.uid = uid;
  if (gid != static_cast<gid_t>(-1)) found->second.gid = gid;
  return 0;
}

int doTruncate(const char*, off_t, fuse_file_info*) { return 0; }

int doUnlink(const char* path) {
  std::lock_guard guard(lock);
  const std::string name = nameOf(path);
  if (!nodes.erase(name)) return -ENOENT;
  for (auto& [id, client] : clients) {
    if (client->node == name) {
      client->gone = true;
      wake(*client);
    }
  }
  return 0;
}

int doRead(const char*, char* buffer, size_t size, off_t, fuse_file_info* fi) {
  std::lock_guard guard(lock);
  auto found = clients.find(fi->fh);
  if (found == clients.end()) return -EBADF;
  Client& client = *found->second;
  if (client.gone) return -ENODEV;
  if (client.queue.empty()) return -EAGAIN;
  size_t copied = 0;
  while (!client.queue.empty() && copied + sizeof(input_event) <= size) {
    std::memcpy(buffer + copied, &client.queue.front(), sizeof(input_event));
    client.queue.pop_front();
    copied += sizeof(input_event);
  }
  return copied ? static_cast<int>(copied) : -EINVAL;
}

int doWrite(const char* path, const char* buffer, size_t size, off_t, fuse_file_info*) {
  if (nameOf(path) != "control") return -EACCES;
  std::lock_guard guard(lock);
  controlText.append(buffer, size);
  for (size_t end; (end = controlText.find('\n')) != std::string::npos;) {
    command(controlText.substr(0, end));
    controlText.erase(0, end + 1);
  }
  return static_cast<int>(size);
}

int doIoctl(const char* path, unsigned int cmd, void*, fuse_file_info* fi, unsigned int, void* data) {
  std::lock_guard guard(lock);
  auto node = nodes.find(nameOf(path));
  auto client = clients.find(fi->fh);
  if (client == clients.end()) return -ENOTTY;
  if (client->second->gone || node == nodes.end()) return -ENODEV;
  return answerIoctl(node->second, *client->second, cmd, data);
}

int doPoll(const char*, fuse_file_info* fi, fuse_pollhandle* handle, unsigned* revents) {
  std::lock_guard guard(lock);
  auto found = clients.find(fi->fh);
  if (found == clients.end()) {
    if (handle) fuse_pollhandle_destroy(handle);
    *revents = POLLOUT;  // the control file
    return 0;
  }
  Client& client = *found->second;
  if (handle) {
    if (client.poll) fuse_pollhandle_destroy(client.poll);
    client.poll = handle;
  }
  *revents = 0;
  if (!client.queue.empty()) *revents |= POLLIN | POLLRDNORM;
  if (client.gone) *revents |= POLLHUP | POLLERR;
  return 0;
}

int doRelease(const char*, fuse_file_info* fi) {
  std::lock_guard guard(lock);
  auto found = clients.find(fi->fh);
  if (found != clients.end()) {
    if (found->second->poll) fuse_pollhandle_destroy(found->second->poll);
    clients.erase(found);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: fake_input MOUNTPOINT [NAME:KIND:MODE ...]\n");
    return 2;
  }
  for (int index = 2; index < argc; ++index) {
    std::string spec = argv[index];
    const auto first = spec.find(':');
    const auto second = spec.find(':', first + 1);
    if (first == std::string::npos || second == std::string::npos) return 2;
    Node node;
    node.kind = kindOf(spec.substr(first + 1, second - first - 1));
    node.mode = static_cast<mode_t>(std::stoul(spec.substr(second + 1), nullptr, 8));
    nodes[spec.substr(0, first)] = node;
  }
  fuse_operations operations{};
  operations.getattr = doGetattr;
  operations.readdir = doReaddir;
  operations.open = doOpen;
  operations.create = doCreate;
  operations.chmod = doChmod;
  operations.chown = doChown;
  operations.truncate = doTruncate;
  operations.unlink = doUnlink;
  operations.read = doRead;
  operations.write = doWrite;
  operations.ioctl = doIoctl;
  operations.poll = doPoll;
  operations.release = doRelease;
  operations.init = [](fuse_conn_info*, fuse_config* config) -> void* {
    // An unlinked node goes at once, as a device node does, even while a
    // client still has it open; nothing is cached, so modes change at once.
    config->hard_remove = 1;
    config->entry_timeout = 0;
    config->attr_timeout = 0;
    config->negative_timeout = 0;
    return nullptr;
  };
  std::vector<char*> args = {argv[0], argv[1], const_cast<char*>("-f"), const_cast<char*>("-s"),
                             const_cast<char*>("-o"),
                             const_cast<char*>("allow_other,default_permissions,fsname=fake_input")};
  return fuse_main(static_cast<int>(args.size()), args.data(), &operations, nullptr);
}
