// Scripts calling into the framework's objects through the adapters, against
// Lua 5.4 making the same calls into the same C++ objects through a thin C
// binding (userdata with a method table): a million reads of a control's
// Left, a hundred thousand TextOut calls on a bitmap canvas, and a hundred
// thousand IndexOf calls on a string list. Prints both times and the ratio
// (the goal is within 3x of Lua), and how many statements of one script run
// were read from the tokens rather than run compiled. With a case number as
// its argument only that case runs (a cut-down run for a profiler).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include "CpuClock.h"
#include "KxInterpreter.h"
#include "KxInterpreter_all.h"
#include "gfx/Graphics.h"
#include "vcl/Controls.h"

using namespace kx;

namespace {

// The objects both sides call into.
struct THost {
  TControl Control{nullptr};
  TBitmap Bitmap{200, 40};
  TStringList List;
  THost() {
    Control.SetLeft(7);
    for (const char* S : {"alpha", "beta", "gamma", "delta"}) List.Add(S);
  }
};

// --- Lua: one userdata per object, methods in its metatable ---------------
template <class T>
T* Check(lua_State* L, const char* Kind) {
  return *static_cast<T**>(luaL_checkudata(L, 1, Kind));
}
int LuaLeft(lua_State* L) {
  lua_pushinteger(L, Check<TControl>(L, "Control")->GetLeft());
  return 1;
}
int LuaTextOut(lua_State* L) {
  TCanvas* C = Check<TCanvas>(L, "Canvas");
  C->TextOut(Integer(luaL_checkinteger(L, 2)), Integer(luaL_checkinteger(L, 3)), luaL_checkstring(L, 4));
  return 0;
}
int LuaIndexOf(lua_State* L) {
  lua_pushinteger(L, Check<TStrings>(L, "Strings")->IndexOf(luaL_checkstring(L, 2)));
  return 1;
}
template <class T>
void PushObject(lua_State* L, T* O, const char* Kind, const char* Method, lua_CFunction F, const char* Global) {
  *static_cast<T**>(lua_newuserdatauv(L, sizeof(T*), 0)) = O;
  if (luaL_newmetatable(L, Kind)) {
    lua_newtable(L);
    lua_pushcfunction(L, F);
    lua_setfield(L, -2, Method);
    lua_setfield(L, -2, "__index");
  }
  lua_setmetatable(L, -2);
  lua_setglobal(L, Global);
}

double LuaSeconds(lua_State* L, const char* Code) {
  if (luaL_loadstring(L, Code) != LUA_OK) {
    std::fprintf(stderr, "%s\n", lua_tostring(L, -1));
    return 0;
  }
  int Ref = luaL_ref(L, LUA_REGISTRYINDEX);
  return Seconds([&] {
    lua_rawgeti(L, LUA_REGISTRYINDEX, Ref);
    if (lua_pcall(L, 0, 0, 0) != LUA_OK) std::fprintf(stderr, "%s\n", lua_tostring(L, -1)), lua_pop(L, 1);
  }, 3);
}

// --- Script: a program that sees the same objects -------------------------
double ScriptSeconds(THost& H, const char* Source, std::uint64_t& TokenRead) {
  TKxInterpreterProgram P(nullptr);
  P.SetOnGetValue([&](TObject*, const String& Id, Variant& V, TKxInterpreterArgs&, bool& Done) {
    if (SameText(Id, "HostControl")) V = O2V(&H.Control), Done = true;
    if (SameText(Id, "HostCanvas")) V = O2V(H.Bitmap.Canvas()), Done = true;
    if (SameText(Id, "HostList")) V = O2V(&H.List), Done = true;
  });
  P.SetSource(Source);
  const int Reps = 3;
  const std::uint64_t Before = KxTokenReadStatements();
  const double S = Seconds([&] { P.Run(); }, Reps);
  TokenRead = (KxTokenReadStatements() - Before) / (Reps + 1);
  return S;
}

struct TCase {
  const char* Name;
  const char* Script;
  const char* Lua;
};

}  // namespace

int main(int Argc, char** Argv) {
  RegisterKxInterpreterAdapters(GlobalKxInterpreterAdapter());
  THost H;
  lua_State* L = luaL_newstate();
  luaL_openlibs(L);
  PushObject(L, &H.Control, "Control", "left", LuaLeft, "control");
  PushObject(L, H.Bitmap.Canvas(), "Canvas", "textout", LuaTextOut, "canvas");
  PushObject(L, static_cast<TStrings*>(&H.List), "Strings", "indexof", LuaIndexOf, "list");

  const TCase Cases[] = {
      {"1,000,000 reads of Control.Left",
       "var C: TControl; i, s: Integer; begin C := HostControl; s := 0;"
       " for i := 1 to 1000000 do s := s + C.Left; end",
       "local c, s = control, 0 for i = 1, 1000000 do s = s + c:left() end"},
      {"100,000 Canvas.TextOut",
       "var C: TCanvas; i: Integer; begin C := HostCanvas;"
       " for i := 1 to 100000 do C.TextOut(2, 2, 'text'); end",
       "local c = canvas for i = 1, 100000 do c:textout(2, 2, 'text') end"},
      {"100,000 TStringList.IndexOf",
       "var S: TStringList; i, n: Integer; begin S := HostList; n := 0;"
       " for i := 1 to 100000 do n := n + S.IndexOf('gamma'); end",
       "local s, n = list, 0 for i = 1, 100000 do n = n + s:indexof('gamma') end"},
  };
  // The statements of one script run read from the tokens (the rest ran compiled).
  std::printf("%-34s %12s %12s %8s %12s\n", "calls", "script (s)", "Lua (s)", "ratio", "token-read");
  const int Only = Argc > 1 ? std::atoi(Argv[1]) : -1;
  for (int I = 0; I < int(std::size(Cases)); ++I) {
    if (Only >= 0 && I != Only) continue;
    const TCase& C = Cases[I];
    std::uint64_t TokenRead = 0;
    double S = ScriptSeconds(H, C.Script, TokenRead);
    double Lu = LuaSeconds(L, C.Lua);
    std::printf("%-34s %12.4f %12.4f %8.2f %12llu\n", C.Name, S, Lu, Lu > 0 ? S / Lu : 0.0,
                static_cast<unsigned long long>(TokenRead));
  }
  lua_close(L);
  return 0;
}
