{ The unit's constants: attribute bits, handles, share modes, seek origins
  and the date-time limits; faReadOnly is a Variant. }
uses environment, math;
var v: Variant;
begin
  WriteLn(AnyFile, ' ', Archive, ' ', Directory, ' ', Hidden, ' ', ReadOnly, ' ', SysFile, ' ', VolumeID);
  WriteLn(faHidden, ' ', faSysFile, ' ', faVolumeId, ' ', faDirectory, ' ', faArchive, ' ', faAnyFile, ' ', faSymLink);
  WriteLn(feInvalidHandle, ' ', fmShareCompat, ' ', fmShareDenyNone, ' ', fmShareDenyRead, ' ', fmShareDenyWrite, ' ', fmShareExclusive);
  WriteLn(fsFromBeginning, ' ', fsFromCurrent, ' ', fsFromEnd);
  WriteLn(Trunc(MaxTDateTime), ' ', Trunc(MinTDateTime), ' ', Trunc(UnixEpoch), ' ', JulianEpoch = -2415018.5);
  v := faReadOnly or faHidden;
  WriteLn(v);
end.
