@echo off
rem What a program gets: the command line as written, which it splits itself.
"%PROBE%" args --opt=value -DX=1 a,b;c
"%PROBE%" args "a \"b\" c" x\"y
"%PROBE%" args /p:Configuration=Release > out.txt
type out.txt
"%PROBE%" args   two  blanks   
"%PROBE%" args
rem A name run on into its switch: the switch is the program's.
for %%v in ("%PROBE%") do pushd "%%~dpv"
probe/?
popd
set flag=-D NAME="x y"
"%PROBE%" args %flag%
"%PROBE%" exit 3010
echo exit %errorlevel%
"%PROBE%" exit 256
echo exit %errorlevel%
"%PROBE%" exit 3221225477
echo crash %errorlevel%
if errorlevel 1 (echo some failure) else echo no failure
"%PROBE%" exit 4294967295
echo minus one %errorlevel%
rem PATH reaches a program as the shell holds it.
set PATH="Z:\x sp";%%SystemRoot%%\x;rel;C:\trail\
"%PROBE%" env PATH
set q_b=1
set Q_A=2
set q_C=3
"%PROBE%" names q_
"%QORSH%" /c exit 3010
echo qorsh exit %errorlevel%
rem A file that is no program is named in the system's message.
echo not a program> bad.exe
bad.exe
echo bad exe %errorlevel%
