!title
acceptance accwrite
!summary file
! (a second comment line, passed over)
aw.sum
|parameter file
wna.params
!stem of the output names
run
!amag, r
6.0 20.0
!nsims_total, nsims_start, nsims
5 three 2
