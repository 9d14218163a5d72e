@echo off
rem Removing a tree removes the links in it, never what they lead to.
dir /b tree\link
rd /s /q tree
if exist tree echo tree remains
if exist outside\keep.txt echo outside kept
rd /s /q top
if exist top echo link remains
if exist outside\keep.txt echo outside still kept
rem Walking a tree shows a link but never goes through it.
dir /s /b walk
for /r walk %%f in (*.txt) do echo found %%~nxf
